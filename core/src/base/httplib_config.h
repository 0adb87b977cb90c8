#pragma once

// The one way the core includes cpp-httplib. The system library is built with TLS, zlib and brotli
// support, and the header's classes change shape with these switches, so every translation unit
// must see the same set or the objects disagree about the layout of Client and Server.

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif

#include <httplib.h>
