#pragma once

#include <QString>
#include <QStringList>

namespace raffle {

class Clock;
class LateAudioOutputFactory;
class LateCameraSource;

// Qt Multimedia (the sound output and the camera) lives in a module of its own,
// raffle_media, a late part (platform/latelibrary.h) loaded once the first frame is out: its
// libraries (the sound server's client, GStreamer, codecs) cost the start a third of its time.
// The module holds the late parts of presentation/ and photos/ and one entry,
// raffle_make_media (mediamodulemain.cpp), which makes their outputs and camera source.

// Where the module is looked for, in order: beside the executable, then in the folder it
// is installed to.
QStringList mediaModulePaths();

// Loads the module from the first of `paths` that loads and hands its outputs and camera to
// `audio` and `camera`. False when none loads: `audio` is then silent for good and `camera`
// has no device; the program goes on.
bool loadMediaModule(const QStringList &paths, LateAudioOutputFactory &audio, LateCameraSource &camera, Clock &clock);

// loadMediaModule(mediaModulePaths(), ...) once the first window of the program has
// painted its first frame. Call before the event loop runs.
void loadMediaModuleAfterFirstFrame(LateAudioOutputFactory &audio, LateCameraSource &camera, Clock &clock);

} // namespace raffle
