// libcurl, loaded the first time a file on demand is read rather than with
// the program: linked in, it and what it brings (GnuTLS, Kerberos, LDAP,
// SSH) cost every run some 5 MiB of memory, although the stations and the
// windows at rest never use it.
#pragma once

// Plain declarations: the calls go through the pointers below.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_pause) easy_pause;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// Loads libcurl once, thread-safe, and initialises it; null if it cannot
// be loaded (the reason goes to standard error).
const CurlLibrary* curlLibrary();
