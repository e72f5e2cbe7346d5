// Reads a live stream's now-playing title straight from its server, for the
// one case libVLC cannot give it: libVLC passes ICY titles on only when they
// are valid UTF-8 and drops any other bytes, so an Arabic station sending
// Windows-1256 would show no title at all.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Blocking, for a thread of its own: opens the address with
// "Icy-MetaData: 1", skips the audio up to the first metadata block that
// carries StreamTitle, returns the title's raw bytes and closes. Nothing if
// the server sends no metadata, or not within timeoutMs, or once giveUp()
// says so (asked every few tenths of a second). Plain http (and libVLC's
// icyx) only.
std::optional<QByteArray> readIcyStreamTitle(const QString& location, int timeoutMs,
                                             const std::function<bool()>& giveUp = {});

// The title in one metadata block's text ("StreamTitle='...';..."), raw.
std::optional<QByteArray> streamTitleOf(const QByteArray& metadata);
