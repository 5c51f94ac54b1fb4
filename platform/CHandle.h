// One owner for every C library handle (libcurl, libxml2, libxslt, OpenSSL, ...): a unique_ptr
// whose deleter calls the library's own free function, so that nothing is freed by hand after a
// call that can fail.
//
//   using TCurlEasy = TCHandle<CURL, curl_easy_cleanup>;
//
// `Free` must be a function (not a macro or a variable holding a function pointer); wrap such a
// one in a small function of your own.
#pragma once

#include <memory>

/// Calls `Free` on the handle; unique_ptr never passes a null one.
template <auto Free> struct TCFree
{
    template <class T> void operator()(T* handle) const { Free(handle); }
};

/// Owns a handle of type T that `Free` releases. Moves, never copies.
template <class T, auto Free> using TCHandle = std::unique_ptr<T, TCFree<Free>>;
