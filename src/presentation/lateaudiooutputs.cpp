/*
 * Hands out audio outputs before the real factory exists, leaving the choice of a real one to
 * open(). That call blocks on the factory's condition variable until setFactory() settles the
 * matter or interrupt() wakes it. The real output is then kept, and later calls pass to it.
 */
#include "presentation/lateaudiooutputs.h"

namespace raffle {

namespace {

// Opens, on the player's thread, an output of the factory once it has come.
class LateAudioOutput final : public AudioOutput {
public:
    explicit LateAudioOutput(LateAudioOutputFactory &outputs) : m_outputs(outputs) {}

    bool open(const PcmFormat &format) override
    {
        if (!m_output) {
            AudioOutputFactory *factory = m_outputs.waitForFactory([this] { return interrupted(); });
            if (!factory || interrupted())
                return false;
            std::unique_ptr<AudioOutput> output = factory->create();
            if (!output)
                return false;
            std::lock_guard lock(m_mutex);
            m_output = std::move(output);
            // An interrupt() that ran after the check above found no m_output to tell, so it is
            // passed on here.
            if (m_interrupted)
                m_output->interrupt();
        }
        // Called without m_mutex, so interrupt() can still reach the output while this blocks.
        return m_output->open(format);
    }

    bool write(const char *data, qsizetype bytes) override { return m_output && m_output->write(data, bytes); }
    bool drain() override { return m_output && m_output->drain(); }

    void close() override
    {
        if (m_output)
            m_output->close();
    }

    void interrupt() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_interrupted = true;
            if (m_output)
                m_output->interrupt();
        }
        // Called after m_mutex is released: waitForFactory() holds the factory's mutex while its
        // predicate takes this one, so nesting them the other way round could deadlock.
        m_outputs.wakeWaiting();
    }

private:
    bool interrupted()
    {
        std::lock_guard lock(m_mutex);
        return m_interrupted;
    }

    LateAudioOutputFactory &m_outputs;
    std::mutex m_mutex;
    bool m_interrupted = false;
    std::unique_ptr<AudioOutput> m_output; // written on the player's thread under m_mutex
};

} // namespace

void LateAudioOutputFactory::setFactory(std::unique_ptr<AudioOutputFactory> factory)
{
    {
        std::lock_guard lock(m_mutex);
        m_factory = std::move(factory);
        m_settled = true;
    }
    m_arrived.notify_all();
}

std::unique_ptr<AudioOutput> LateAudioOutputFactory::create()
{
    return std::make_unique<LateAudioOutput>(*this);
}

AudioOutputFactory *LateAudioOutputFactory::waitForFactory(const std::function<bool()> &interrupted)
{
    std::unique_lock lock(m_mutex);
    // m_settled, not the pointer, ends the wait, because a null factory is also a final answer.
    m_arrived.wait(lock, [&] { return m_settled || interrupted(); });
    return m_factory.get();
}

void LateAudioOutputFactory::wakeWaiting()
{
    {
        // Taken so that a waiter between its look at `interrupted` and its wait is not missed.
        std::lock_guard lock(m_mutex);
    }
    m_arrived.notify_all();
}

} // namespace raffle
