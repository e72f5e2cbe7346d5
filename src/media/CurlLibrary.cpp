/*
 * Opens the libcurl shared library at run time, fills one static table of function pointers from
 * its symbols and runs the global initialisation, all at most once per process through
 * curlLibrary(). Callers get null when the library, any symbol or the initialisation fails, and
 * the same answer on every later call; what went missing is named on standard error.
 */
#include "media/CurlLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace {

// Debian's libcurl3-gnutls, the library the -dev package builds against.
constexpr const char* kLibraryName = "libcurl-gnutls.so.4";

template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        std::fprintf(stderr, "zelmiran: %s has no %s\n", kLibraryName, name);
    return function != nullptr;
}

const CurlLibrary* load()
{
    // RTLD_NOW makes unresolved dependencies fail here rather than at a later call; RTLD_LOCAL
    // keeps libcurl's symbols out of the global namespace.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "zelmiran: cannot load %s: %s\n", kLibraryName, dlerror());
        return nullptr;
    }
    static CurlLibrary curl{};
    // The && chain stops at the first missing symbol, so only that one is reported; the partly
    // filled table is then never handed out.
    const bool complete = resolve(library, "curl_global_init", curl.global_init) &&
                          resolve(library, "curl_easy_init", curl.easy_init) &&
                          resolve(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                          resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
                          resolve(library, "curl_easy_getinfo", curl.easy_getinfo) &&
                          resolve(library, "curl_easy_pause", curl.easy_pause) &&
                          resolve(library, "curl_multi_init", curl.multi_init) &&
                          resolve(library, "curl_multi_cleanup", curl.multi_cleanup) &&
                          resolve(library, "curl_multi_add_handle", curl.multi_add_handle) &&
                          resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
                          resolve(library, "curl_multi_perform", curl.multi_perform) &&
                          resolve(library, "curl_multi_poll", curl.multi_poll) &&
                          resolve(library, "curl_multi_wakeup", curl.multi_wakeup) &&
                          resolve(library, "curl_multi_info_read", curl.multi_info_read) &&
                          resolve(library, "curl_slist_append", curl.slist_append) &&
                          resolve(library, "curl_slist_free_all", curl.slist_free_all);
    if (!complete || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return nullptr;
    // Never unloaded: transfers may still end on their threads as the program ends.
    return &curl;
}

}  // namespace

const CurlLibrary* curlLibrary()
{
    static std::once_flag once;
    static const CurlLibrary* loaded = nullptr;
    // Threads that arrive together wait for the single load; a failed load is never retried.
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}
