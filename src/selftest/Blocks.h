#pragma once
// The blocks of the self-test run, in the order SelfTest::run calls them.
// Each block lives in its own file.

#include "selftest/Checker.h"

namespace tipwell::SelfTestBlocks {

void shortcutTextTable(Checker& check);       // block 1
void ruleLabelTooltip(Checker& check);        // block 2
void builtInPacks(Checker& check);            // block 3
void updateRule(Checker& check);              // block 4
void storePreparation(Checker& check);        // block 5
void browserPack(Checker& check);             // block 6
void windowSwitch(Checker& check);            // block 7
void alfredKeys(Checker& check);              // block 8
void dockPack(Checker& check);                // block 9
void vscodePack(Checker& check);              // block 10
void importValidation(Checker& check);        // block 11
void taughtPacks(Checker& check);             // block 12
void hotKeyRegistry(Checker& check);          // block 13
void enabledSetting(Checker& check);          // block 14
void triplePress(Checker& check);             // block 15
void modeKey(Checker& check);                 // block 16
void overridesAndRows(Checker& check);        // block 17
void textFocus(Checker& check);               // block 18
// Block 19, in this order: the bubble placement lines (1-4), the element
// identity, id-rule and override-id lines (5-11), the taught hint text and
// taught text rule lines (12-14), the page-text line (15), the Chromium lines
// (16 and the installed browsers), the keyboard-layout lines (17-19).
void bubblePlacement(Checker& check);         // block 19, lines 1-4
void elementIdentity(Checker& check);         // block 19, lines 5-11
void taughtHints(Checker& check);             // block 19, lines 12-14
void pageText(Checker& check);                // block 19, line 15
void chromiumApps(Checker& check);            // block 19, line 16 and the optional Chromium lines
void keyboardLayout(Checker& check);          // block 19, keyboard-layout lines (17-19)
void repeatFilter(Checker& check);            // block 20, lines 1-9
void bareLetters(Checker& check);             // block 20, lines 10-15
void toolLetters(Checker& check);             // block 20, line 16
void toolLettersOverride(Checker& check);     // block 20, line 17
void sitePacks(Checker& check);               // block 20, lines 18-27
void sitePacksImport(Checker& check);         // block 20, line 28
void browsers(Checker& check);                // block 20, line 29
void teachChecks(Checker& check);             // block 21, 73 lines
void onboardingChecks(Checker& check);        // block 22, 62 lines

}  // namespace tipwell::SelfTestBlocks
