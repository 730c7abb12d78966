#pragma once
// The SMS gateway client: a session holds the gateway's base URL (an http
// URL of its CGI folder, ending in "/cgi/"), the account and the last error
// text; sending posts one message to the gateway.
//
// This build carries a placeholder that reaches no gateway: sessions open,
// every send fails with the error text "-4: 短信网关客户端不可用".
//
// Threads: a session is used by one thread at a time; the calls block until
// the gateway answers. Text is narrow, in the ANSI code page.
#if defined(TEXTGATE_BUILD)
#define TEXTGATE_API __attribute__((visibility("default")))
#else
#define TEXTGATE_API
#endif

extern "C" {
typedef void* GXSMS_HANDLE;

// Null only when the session cannot be created; no network traffic.
TEXTGATE_API GXSMS_HANDLE gxsmsOpen(const char* baseUrl, const char* user, const char* password);
// Frees the session; a null handle is ignored. Returns 0.
TEXTGATE_API int gxsmsClose(GXSMS_HANDLE handle);
// Sends one message. 1 or more: sent; -1 null handle; -2 empty mobile number
// or text; -3 the request failed; other values below 1 are the gateway's
// refusals. The fourth value is 0.
TEXTGATE_API int gxsmsSendEx(GXSMS_HANDLE handle, const char* mobile, const char* text, int flags);
// The session's last error text, owned by the session until it is closed.
TEXTGATE_API const char* gxsmsGetErrorText(GXSMS_HANDLE handle);
}
