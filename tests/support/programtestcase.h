#pragma once

// The set-up shared by the test classes that run a whole program in-process: the
// appearance once, a freshly started program before every test function, and nothing left
// of it afterwards. Qt Test finds initTestCase, init and cleanup by name through the
// meta-object, so these slots run for a derived class that declares none of its own; a
// class with extra steps declares its own and calls these first (cleanup: in its order).

#include "support/testprogram.h"

#include <QObject>

#include <memory>

namespace raffle::testing {

class ProgramTestCase : public QObject {
    Q_OBJECT
public:
    enum class Start {
        Plain,  // start()
        Active, // startActive(): focus events arrive
    };
    explicit ProgramTestCase(Start start = Start::Plain) : m_start(start) {}

protected slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    // A new program in place of the current one, started as the constructor chose. False
    // when it did not start.
    bool startProgram();

    MainWindow &window() { return m_test->window(); }
    ProgramState &state() { return m_test->state(); }

    std::unique_ptr<TestProgram> m_test;

private:
    Start m_start;
};

} // namespace raffle::testing
