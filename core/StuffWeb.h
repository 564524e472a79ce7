#pragma once

// Web requests: one text answer per GET. Only https is used, with the
// system's certificate checks; plain http is accepted for loopback hosts
// only, so tests can run a local server. Every answer is untrusted: it is
// size-capped, time-limited, and any failure gives an empty text.

#include <QString>
#include <QUrl>
#include <QtGlobal>

// The base address of the maker's web services, ending in '/'.
// NIMBREL_SERVICE_URL in the environment replaces it (tests point it at
// a server on 127.0.0.1).
inline constexpr const char *WebServiceBaseAddress = "https://services.plovance.com/";
inline constexpr const char *WebServiceEnvVariable = "NIMBREL_SERVICE_URL";
QString WebServiceBase();
// Base + Path, with Query as the query text (already built, keys in order).
QUrl WebServiceUrl(const QString &Path, const QString &Query);

// https anywhere, http only to a loopback host; nothing else is fetched.
bool IsAllowedWebUrl(const QUrl &Url);

inline constexpr int DefaultDownloadTimeoutMs = 20000;
inline constexpr qint64 DefaultDownloadMaxBytes = 2 * 1024 * 1024;

// The answer of a GET as UTF-8 text, or an empty text when the address is
// refused, the transfer fails or takes longer than TimeoutMs, the status is
// not 2xx, or the answer exceeds MaxBytes. Called on the application's main
// thread, the request runs on a worker thread while the caller waits with
// user input held back, so the window keeps painting but nothing re-enters.
QString DownloadUrlText(
    const QString &Url, int TimeoutMs = DefaultDownloadTimeoutMs, qint64 MaxBytes = DefaultDownloadMaxBytes);
// The same request on the calling thread, whatever it is (the Help menu's
// update check, which waits a few seconds at most).
QString DownloadUrlTextHere(const QString &Url, int TimeoutMs, qint64 MaxBytes = DefaultDownloadMaxBytes);
