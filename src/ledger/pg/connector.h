#pragma once

// The shared ledger's connections, made on a worker thread: a server that does not answer
// never holds up the interface thread.

#include "ledger/pg/db.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace raffle::pgledger {

using Keywords = std::vector<std::pair<std::string, std::string>>;

// The kiosk's connection string goes last, so that what it sets wins over these defaults:
// a connect that gives up after a few seconds, keepalives that notice a server gone from
// the network in about ten, and a name for the server's activity list. Texts travel as
// UTF-8 whatever the string or the environment say.
Keywords keywordsFor(const std::string &connection);

// A connection attempt's outcome: a connection ready for the ledger's statements, or why
// there is none (UTF-8, the server's and libpq's words).
struct Attempt {
    std::unique_ptr<pg::Connection> db;
    std::string backendStart; // with the backend's process id, names the server's session
    std::string reason;
    std::string where;    // the server, when known
    int newerVersion = 0; // a database made by a newer program: left alone
};

// On the worker thread: connects, sets the session's own limits and brings the tables up
// to date. The server ends a statement after 5 s and a transaction left idle after 15 s,
// so that a kiosk gone in the middle of an award never holds a prize's row for long.
Attempt connect(const Keywords &keywords);

// Connects on a worker thread, so that a server that does not answer (a host gone from
// the network, a name that does not resolve) never holds up the interface thread: the
// ledger waits for the attempt only as long as it chooses, and picks up its outcome later.
class Connector {
public:
    explicit Connector(Keywords keywords) : m_keywords(std::move(keywords)) {}
    ~Connector()
    {
        // An attempt still running closes its connection itself when it ends.
        if (m_running) {
            std::lock_guard lock(m_running->mutex);
            m_running->abandoned = true;
        }
    }
    Connector(const Connector &) = delete;
    Connector &operator=(const Connector &) = delete;

    // The outcome of the running attempt once it has ended, waiting at most `wait`;
    // nullopt while it runs, or when none runs and `start` is false.
    std::optional<Attempt> outcome(std::chrono::milliseconds wait, bool start)
    {
        if (!m_running) {
            if (!start)
                return std::nullopt;
            m_running = std::make_shared<Running>();
            std::thread([running = m_running, keywords = m_keywords] {
                Attempt attempt = connect(keywords);
                std::lock_guard lock(running->mutex);
                if (!running->abandoned)
                    running->attempt = std::move(attempt);
                running->ended.notify_all();
            }).detach();
        }
        std::unique_lock lock(m_running->mutex);
        if (!m_running->ended.wait_for(lock, wait, [this] { return m_running->attempt.has_value(); }))
            return std::nullopt;
        std::optional<Attempt> attempt = std::move(m_running->attempt);
        lock.unlock();
        m_running.reset();
        return attempt;
    }

private:
    struct Running {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<Attempt> attempt;
        bool abandoned = false;
    };
    const Keywords m_keywords;
    std::shared_ptr<Running> m_running;
};

} // namespace raffle::pgledger
