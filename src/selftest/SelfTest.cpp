#include "selftest/SelfTest.h"

#include "selftest/Blocks.h"

#include <cstdio>

namespace tipwell::SelfTest {

bool run(const std::function<void(const QByteArray&)>& output) {
    Checker check(output);
    using namespace SelfTestBlocks;
    shortcutTextTable(check);
    ruleLabelTooltip(check);
    builtInPacks(check);
    updateRule(check);
    storePreparation(check);
    browserPack(check);
    windowSwitch(check);
    alfredKeys(check);
    dockPack(check);
    vscodePack(check);
    importValidation(check);
    taughtPacks(check);
    hotKeyRegistry(check);
    enabledSetting(check);
    triplePress(check);
    modeKey(check);
    overridesAndRows(check);
    textFocus(check);
    bubblePlacement(check);
    elementIdentity(check);
    taughtHints(check);
    pageText(check);
    chromiumApps(check);
    keyboardLayout(check);
    repeatFilter(check);
    bareLetters(check);
    toolLetters(check);
    toolLettersOverride(check);
    sitePacks(check);
    sitePacksImport(check);
    browsers(check);
    teachChecks(check);
    onboardingChecks(check);

    const int failures = check.failures();
    if (failures == 0) {
        output(QByteArrayLiteral("All self-tests passed.\n"));
    } else {
        output(QByteArray::number(failures) + QByteArrayLiteral(" self-test(s) failed.\n"));
    }
    return failures == 0;
}

bool run() {
    return run([](const QByteArray& line) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fflush(stdout);
    });
}

}  // namespace tipwell::SelfTest
