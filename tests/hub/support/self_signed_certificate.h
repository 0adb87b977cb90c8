/*
 * Builds an EC key and an X.509 certificate in memory with OpenSSL, signs the one with the other
 * and writes both to a folder. The fields and extensions must be complete before signing, because
 * the signature covers them. Failures to create, sign or write surface as std::runtime_error.
 */
#pragma once

// A certificate for 127.0.0.1 and localhost signed by its own key, written as PEM files for a TLS
// server in a test; clients trust it by naming the certificate file as their CA.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace vellumora::hub::test {

struct CertificateFiles
{
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// The folder must exist already; files of the same names in it are overwritten.
inline CertificateFiles writeSelfSignedCertificate(const std::filesystem::path& folder)
{
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    if (!key || !cert)
        throw std::runtime_error("cannot make a test key");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Offsets are seconds from now: valid since a minute ago, for one day ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    // This pointer belongs to the certificate and must not be freed. Using it as issuer too makes
    // the certificate self-issued.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    // An address is matched against IP entries and a host name against DNS entries, so both are
    // listed. CA:TRUE lets the certificate serve as its own trust anchor.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension)
            throw std::runtime_error("cannot make a test certificate extension");
        // X509_add_ext stores a copy, so the extension made here is still ours to free.
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        throw std::runtime_error("cannot sign the test certificate");

    CertificateFiles files{folder / "hub-cert.pem", folder / "hub-key.pem"};
    const auto write = [](const std::filesystem::path& path, const auto& writePem) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || !writePem(file))
            throw std::runtime_error("cannot write " + path.string());
        std::fclose(file);
    };
    write(files.certificate, [&](std::FILE* f) { return PEM_write_X509(f, cert.get()) == 1; });
    // No cipher and no passphrase: the key is written unencrypted, so a server can load it without
    // a prompt.
    write(files.key, [&](std::FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    return files;
}

} // namespace vellumora::hub::test
