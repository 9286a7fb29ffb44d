/*
 * Gives each test function a newly started program; when the start fails, init fails and Qt Test
 * skips that function.
 */
#include "support/programtestcase.h"

#include "windows/appearance.h"

#include <QApplication>
#include <QtTest>

namespace raffle::testing {

void ProgramTestCase::initTestCase()
{
    applyAppearance(*qApp);
}

void ProgramTestCase::init()
{
    QVERIFY(startProgram());
}

void ProgramTestCase::cleanup()
{
    m_test.reset();
}

bool ProgramTestCase::startProgram()
{
    // The new program is built before the assignment destroys any old one.
    m_test = std::make_unique<TestProgram>();
    return m_start == Start::Active ? m_test->startActive() : m_test->start();
}

} // namespace raffle::testing
