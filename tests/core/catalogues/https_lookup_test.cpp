// The catalogues are reached over https: a service is believed only with a certificate that is
// trusted and names the host that was asked for.

#include "core/base/httplib_config.h"
#include "core/catalogues/catalogue_settings.h"
#include "core/catalogues/search_sources.h"
#include "protocol/calls/book_calls.h"
#include "support/core_harness.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <thread>

using namespace vellumora;
using core::catalogues::CatalogueSettings;
using core::catalogues::SearchSources;

namespace {

// A self-signed certificate for `subjectAltName` ("IP:127.0.0.1" or "DNS:..."), written as PEM
// files into `dir`.
void writeCertificate(const std::filesystem::path& dir, const char* subjectAltName)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago, so a check in the same second cannot find it too early, and for one
    // hour.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // Points into the certificate, which keeps ownership: it is edited in place and not freed
    // here.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("catalogue test"), -1, -1, 0);
    // Copies the name, so the subject must be complete by now; an issuer equal to the subject
    // makes the certificate self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The alternative name is what the host is compared with; CA:TRUE lets the same certificate
    // act as its own authority in the trust file.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, subjectAltName},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        // Adds a copy, which is why the extension is freed right after.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Comes last because the signature covers all the fields set above; a later change would make
    // it invalid.
    X509_sign(cert, key, EVP_sha256());

    FILE* certFile = std::fopen((dir / "cert.pem").c_str(), "w");
    PEM_write_X509(certFile, cert);
    std::fclose(certFile);
    FILE* keyFile = std::fopen((dir / "key.pem").c_str(), "w");
    // No cipher is given, so the key is stored unencrypted and the server loads it without a
    // passphrase.
    PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(keyFile);
    X509_free(cert);
    EVP_PKEY_free(key);
}

class HttpsLookup : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("vellumora-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The server reads both files while it is constructed, so they have to exist first.
        writeCertificate(dir, GetParam());
        server = std::make_unique<httplib::SSLServer>((dir / "cert.pem").c_str(),
                                                      (dir / "key.pem").c_str());
        ASSERT_TRUE(server->is_valid());
        server->Get("/api/books", [](const httplib::Request&, httplib::Response& response) {
            // The same answer for whatever is asked, so only the TLS check decides whether a
            // look-up succeeds.
            response.set_content(R"({"ISBN:9780140328721": {"title": "Fantastic Mr Fox"}})",
                                 "application/json");
        });
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        SearchSources openLibraryOnly;
        // lookupTrusting() redirects the Open Library address alone, so this source is switched
        // off.
        openLibraryOnly.inventaire = false;
        SearchSources::setProvider([openLibraryOnly] { return openLibraryOnly; });
    }

    void TearDown() override
    {
        server->stop();
        thread.join();
        std::filesystem::remove_all(dir);
    }

    std::optional<protocol::CoreBookMetadata> lookupTrusting(const std::string& caFile)
    {
        CatalogueSettings s;
        s.openLibraryUrl = "https://127.0.0.1:" + std::to_string(port);
        s.caCertFile = caFile;
        s.connectTimeout = std::chrono::milliseconds(500);
        s.readTimeout = std::chrono::milliseconds(500);
        s.lookupBudget = std::chrono::milliseconds(1500);
        // Set before each look-up, so two calls in one test can trust different files.
        CatalogueSettings::set(s);
        return core.call<protocol::LookupBookMetadata>(std::string("9780140328721"),
                                                       std::optional<std::string>("en"));
    }

    std::filesystem::path dir;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    vellumora::testing::CoreHarness core;
};

} // namespace

TEST_P(HttpsLookup, AnswersOnlyFromAServiceWithATrustedCertificateForItsHost)
{
    const bool namesTheHost = std::string(GetParam()) == "IP:127.0.0.1";
    const auto trusted = lookupTrusting((dir / "cert.pem").string());
    EXPECT_EQ(trusted.has_value(), namesTheHost);
    if (trusted) {
        EXPECT_EQ(trusted->title, "Fantastic Mr Fox");
    }
    // Not in the system's store: never believed.
    EXPECT_FALSE(lookupTrusting(""));
}

INSTANTIATE_TEST_SUITE_P(Certificates, HttpsLookup,
                         ::testing::Values("IP:127.0.0.1", "DNS:catalogue.example"),
                         [](const auto& param) {
                             // Test names may hold only letters, digits and underscores, so the
                             // parameters with their dots and colons cannot serve as names.
                             return std::string(param.param) == "IP:127.0.0.1" ? "ForTheHost"
                                                                               : "ForAnotherHost";
                         });
