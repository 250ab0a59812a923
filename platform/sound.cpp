#include "platform/sound.h"

#include "resources/sound_files.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <map>

namespace platform {

namespace {

// One effect per sound, kept for the whole run: an effect plays on after
// play() returns, so it must outlive the call.
QSoundEffect* effectFor(const QString& name, const QUrl& source) {
  static std::map<QString, QPointer<QSoundEffect>> effects;
  QPointer<QSoundEffect>& effect = effects[name];
  if (!effect) {
    effect = new QSoundEffect(QCoreApplication::instance());
    effect->setSource(source);
    QObject::connect(effect.data(), &QSoundEffect::statusChanged, effect.data(), [e = effect] {
      if (e && e->status() == QSoundEffect::Error) beep();
    });
  }
  return effect;
}

}  // namespace

void playSound(const QString& name) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (QThread::currentThread() != app->thread()) {
    // Sounds belong to the user-interface thread; other threads only ask.
    QMetaObject::invokeMethod(
        app, [name] { playSound(name); }, Qt::QueuedConnection);
    return;
  }
  const QUrl source = res::soundUrl(name);
  if (source.isEmpty() || QMediaDevices::audioOutputs().isEmpty()) {
    beep();
    return;
  }
  QSoundEffect* effect = effectFor(name, source);
  if (effect->status() == QSoundEffect::Error) {
    beep();
    return;
  }
  effect->play();
}

void beep() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

}  // namespace platform
