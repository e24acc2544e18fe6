// The program's audio output on Qt Multimedia, kept in a library of its own: the player loads
// it on the first sound, so the multimedia libraries (about twenty shared libraries with the
// sound servers' clients and codecs) stay out of the program's start-up.

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>

#include <cstddef>

// Plays PCM (`channels` 1 or 2, `bitsPerSample` 8 or 16) on the default output; called on the
// main thread. The sink and its buffer delete themselves when the sound has run out or the
// output stops. Without an output, or one that refuses the format, nothing plays.
extern "C" __attribute__((visibility("default"))) void zave_sound_start_pcm(int channels, int sampleRate,
                                                                            int bitsPerSample,
                                                                            const unsigned char* data,
                                                                            std::size_t size)
{
    QAudioFormat format;
    format.setChannelCount(channels);
    format.setSampleRate(sampleRate);
    format.setSampleFormat(bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull() || !output.isFormatSupported(format))
        return;
    auto* sink = new QAudioSink(output, format, QCoreApplication::instance());
    auto* buffer = new QBuffer(sink);
    buffer->setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState) {
            sink->disconnect();
            sink->stop();
            sink->deleteLater();
        }
    });
    sink->start(buffer);
    if (sink->error() != QAudio::NoError)
        sink->deleteLater();
}
