// Which addresses an outside answer may send this machine to fetch, in the forms an address can
// take.

#include "base/outside_address.h"

#include <gtest/gtest.h>

using vellumora::base::isOutsideAddress;

// Each case is judged by the host a fetch would reach, not by how the address is spelled.
TEST(OutsideAddress, OnlyPublicHostsOrTheServicesOwn)
{
    const struct
    {
        const char* url;
        bool outside;
    } cases[] = {
        {"https://covers.example.org/b/id/7-L.jpg", true},
        {"http://93.184.216.34/a.jpg", true},
        {"https://[2606:4700::6810:85e5]/a.jpg", true},
        {"http://localhost:8000/api/export", false},
        {"http://LOCALHOST./x", false},
        {"http://shelf.localhost/x", false},
        {"http://127.0.0.1/x", false},
        {"http://127.1.2.3:9/x", false},
        {"http://0.0.0.0/x", false},
        {"http://10.1.2.3/x", false},
        {"http://172.16.0.1/x", false},
        {"http://172.31.255.255/x", false},
        {"http://172.32.0.1/x", true},
        {"http://192.168.1.1/x", false},
        {"http://100.64.0.1/x", false},
        {"http://169.254.169.254/latest/meta-data", false},
        {"http://224.0.0.1/x", false},
        {"http://[::1]/x", false},
        {"http://[::]/x", false},
        {"http://[fe80::1]/x", false},
        {"http://[fd12:3456::1]/x", false},
        {"http://[::ffff:127.0.0.1]/x", false},
        {"http://[::ffff:7f00:1]/x", false},
        {"http://2130706433/x", false},
        {"http://0x7f.1/x", false},
        {"http://user@127.0.0.1/x", false},
        {"http://example.org@127.0.0.1/x", false},
        {"ftp://example.org/x", false},
        {"file:///etc/passwd", false},
        {"example.org/x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOutsideAddress(c.url), c.outside) << c.url;

    // A service set up on this machine on purpose names its own files.
    EXPECT_TRUE(isOutsideAddress("http://127.0.0.1:9000/covers/1.jpg", "http://127.0.0.1:8000"));
    EXPECT_FALSE(isOutsideAddress("http://127.0.0.2/covers/1.jpg", "http://127.0.0.1:8000"));
}
