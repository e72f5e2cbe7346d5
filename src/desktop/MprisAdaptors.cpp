/*
 * Implements the two MPRIS adaptors by forwarding every property read and method call to the
 * MediaControls object they were made for. Nothing is cached here, so each D-Bus read reflects
 * that object's state at the moment of the call.
 */
#include "desktop/MprisAdaptors.h"

#include "catalogue/Brand.h"
#include "desktop/MediaControls.h"

// The controls object is both the Qt parent and the forwarding target, so the adaptor is exported
// with it and destroyed with it.
MprisRootAdaptor::MprisRootAdaptor(MediaControls* controls)
    : QDBusAbstractAdaptor(controls), controls_(controls)
{
}

QString MprisRootAdaptor::identity() const { return Brand::productName; }
QString MprisRootAdaptor::desktopEntry() const { return MediaControls::desktopEntry; }
void MprisRootAdaptor::Raise() { controls_->raise(); }
// Left empty: the interface reports CanQuit as false, so a well-behaved client never sends it.
void MprisRootAdaptor::Quit() {}

MprisPlayerAdaptor::MprisPlayerAdaptor(MediaControls* controls)
    : QDBusAbstractAdaptor(controls), controls_(controls)
{
}

QString MprisPlayerAdaptor::playbackStatus() const { return controls_->playbackStatus(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return controls_->metadata(); }
double MprisPlayerAdaptor::volume() const { return controls_->volume(); }
// MPRIS positions are in microseconds, hence positionUs rather than a millisecond value.
qlonglong MprisPlayerAdaptor::position() const { return controls_->positionUs(); }
bool MprisPlayerAdaptor::canPlay() const { return controls_->canPlay(); }
bool MprisPlayerAdaptor::canPause() const { return controls_->canPause(); }
bool MprisPlayerAdaptor::canSeek() const { return controls_->canSeek(); }
bool MprisPlayerAdaptor::canGoNext() const { return controls_->canGoNext(); }
bool MprisPlayerAdaptor::canGoPrevious() const { return controls_->canGoPrevious(); }
void MprisPlayerAdaptor::Play() { controls_->play(); }
void MprisPlayerAdaptor::Pause() { controls_->pause(); }
void MprisPlayerAdaptor::PlayPause() { controls_->playPause(); }
void MprisPlayerAdaptor::Stop() { controls_->stop(); }
void MprisPlayerAdaptor::Next() { controls_->next(); }
void MprisPlayerAdaptor::Previous() { controls_->previous(); }
// Per MPRIS the offset is relative to the current position, in microseconds, and may be negative.
void MprisPlayerAdaptor::Seek(qlonglong offset) { controls_->seek(offset); }
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    // The track's object path is handed on as its plain string, the same form the track ids are
    // built in.
    controls_->setPosition(trackId.path(), position);
}
