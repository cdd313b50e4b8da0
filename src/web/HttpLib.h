#pragma once
// The HTTP library as Debian builds it: a shared library compiled with TLS, zlib
// and brotli support. Those switches change the layout of its request type, so
// every user must see them exactly as the library was built, whether or not
// the build passes them on.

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
