/*
 * Maps a playback status to the one line the display shows, adding the reason when an address
 * fails and, for a lost connection or a changed file, where it stopped. Announcer builds its
 * spoken sentences from this same function, so the display and the screen reader say the same
 * thing.
 */
#include "player/PlayerTexts.h"

namespace {

// m:ss, as the seek bar shows it.
QString clockText(long long ms)
{
    // Truncates to whole seconds and never wraps minutes into hours: 200500 ms gives 3:20, and
    // 3725000 ms gives 62:05.
    const long long seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString failureText(PlaybackFailure failure, long long failedAtMs)
{
    switch (failure) {
    case PlaybackFailure::NotFound: return QStringLiteral("الملف غير موجود على الخادم");
    case PlaybackFailure::Unreachable: return QStringLiteral("تعذّر الوصول إلى الخادم");
    case PlaybackFailure::NoAnswer: return QStringLiteral("لم يستجب الخادم");
    case PlaybackFailure::NotPlayable: return QStringLiteral("البيانات غير صالحة للتشغيل");
    case PlaybackFailure::NoSoundOutput: return QStringLiteral("تعذّر الوصول إلى مخرج الصوت");
    case PlaybackFailure::ConnectionLost:
        return QStringLiteral("انقطع الاتصال بالخادم عند %1").arg(clockText(failedAtMs));
    case PlaybackFailure::FileChanged:
        return QStringLiteral("تغيّر الملف على الخادم، فتوقف عند %1").arg(clockText(failedAtMs));
    // None, and any value outside these cases, gets the generic failure text.
    case PlaybackFailure::None: break;
    }
    return QStringLiteral("تعذّر التشغيل");
}

}  // namespace

QString playerStatusText(const PlaybackStatus& status)
{
    // A lost sound output overrides the state only while paused or reconnecting; in any other
    // state, that state's own text is shown.
    const bool waiting = status.playState == PlayState::Paused || status.playState == PlayState::Reconnecting;
    if (status.soundOutputLost && waiting)
        return QStringLiteral("انقطع مخرج الصوت، جارٍ انتظار عودته…");
    switch (status.playState) {
    case PlayState::Stopped:
        // Stopped right after a failure: still say why.
        return status.failure == PlaybackFailure::None ? QStringLiteral("متوقف")
                                                       : failureText(status.failure, status.failedAtMs);
    case PlayState::Paused: return QStringLiteral("إيقاف مؤقت");
    case PlayState::Playing: return QStringLiteral("جارٍ التشغيل");
    case PlayState::Buffering:
        return QStringLiteral("جارٍ التخزين المؤقت %1٪").arg(status.bufferingPercent);
    case PlayState::Transitioning: return QStringLiteral("جارٍ الاتصال…");
    case PlayState::Reconnecting: return QStringLiteral("جارٍ إعادة الاتصال…");
    // Ready shows its failure's reason, as Announcer also treats it.
    case PlayState::Ready: return failureText(status.failure, status.failedAtMs);
    // Any other state shows an empty line.
    default: return {};
    }
}
