// The teach flow: a click, then the keys, then the confirm dialog and the
// taught pack.

#include "teach/Teaching.h"

#include "engine/AX.h"
#include "engine/EventTap.h"
#include "model/AXNames.h"
#include "model/Browsers.h"
#include "platform/Platform.h"
#include "store/Store.h"
#include "teach/Chromium.h"
#include "teach/TeachDialog.h"
#include "teach/TeachHost.h"

#include <algorithm>

namespace tipwell {

namespace {

// Teach mode ends this long after its latest prompt.
constexpr double teachSeconds = 60.0;

const QString teachHintKey = QStringLiteral("teach");
// Asks for a shortcut; Ctrl is where a Linux application's own keys live.
const QString teachPromptKeys = QStringLiteral("⌃ ?");
const QString cancelledMessage = QStringLiteral("Teaching cancelled");
const QString needsAccessText = QStringLiteral("Teaching needs Accessibility access first");

bool isPlainEsc(const Shortcut& shortcut) {
    return shortcut.key == QLatin1String("Esc") && shortcut.modifiers.isEmpty();
}

Hint teachHint(const QString& keys, const QString& text) {
    Hint hint;
    hint.keys = keys;
    hint.text = text;
    hint.key = teachHintKey;
    return hint;
}

}  // namespace

Teaching::Teaching(MainThreadScheduler& main, EventTap& tap, Store& store, TeachHost& host)
    : main_(main), tap_(tap), store_(store), host_(host), teachTimeout_(main) {}

void Teaching::teachHotKeyPressed() {
    switch (Teach::toggle(host_.teachingShown(), confirming_)) {
    case Teach::Toggle::start:
        // The key works with the panel closed, where its notice is unseen.
        if (!tap_.isRunning()) {
            host_.showTeachBubble(teachHint(QStringLiteral("?"), needsAccessText), host_.bubbleSeconds());
        }
        startTeaching();
        return;
    case Teach::Toggle::cancel:
        cancelTeaching(cancelledMessage);
        return;
    case Teach::Toggle::none:
        return;
    }
}

void Teaching::startTeaching() {
    if (!tap_.isRunning()) {
        host_.setPackNotice(needsAccessText);
        return;
    }
    teachStep_ = TeachStep::click();
    host_.setTeachingShown(true);
    tap_.teachKeys = true;
    // Its combination reaches teaching as an ordinary key (and is refused).
    host_.suspendModeKey();
    if (const std::optional<RunningApplication> front = Platform::current().workspace->frontmostApplication()) {
        if (isChromium(front->pid)) askToDescribe(front->pid);
    }
    teachBubble(QStringLiteral("?"), QStringLiteral("Click the button you want a shortcut for. Esc cancels."));
}

void Teaching::cancelTeaching(const std::optional<QString>& message) {
    teachStep_ = TeachStep::idle();
    host_.setTeachingShown(false);
    tap_.teachKeys = false;
    host_.restoreModeKey();
    teachTimeout_.cancel();
    if (message) {
        host_.showTeachBubble(teachHint(QStringLiteral("Esc"), *message), host_.bubbleSeconds());
    }
}

bool Teaching::teachWantsClick() const { return teachStep_.kind == TeachStep::Kind::click; }

void Teaching::teachBubble(const QString& keys, const QString& text) {
    host_.showTeachBubble(teachHint(keys, text), teachSeconds);
    teachTimeout_.schedule(teachSeconds, [this] { cancelTeaching(QStringLiteral("Teaching timed out")); });
}

void Teaching::teachClick(const ElementInfo& info, MouseAction action, QPointF) {
    // 1. The site, for a page in a browser.
    std::optional<QString> site;
    if (info.bundleId && Browsers::contains(*info.bundleId) && info.webArea) {
        site = Teach::siteHost(true, AX::url(*info.webArea));
    }

    // 2. The name a pack of the application gives it, else its own.
    QString appName;
    if (info.bundleId) {
        const QString& bundle = *info.bundleId;
        const QList<Pack>& packs = host_.loadedPacks();
        // A pack of this id alone first, else one naming the application by
        // all its package ids (VS Code as code, com.visualstudio.code, ...).
        auto named = std::find_if(packs.cbegin(), packs.cend(), [&](const Pack& pack) {
            return pack.apps && *pack.apps == QStringList{bundle} && pack.appName;
        });
        if (named == packs.cend()) {
            named = std::find_if(packs.cbegin(), packs.cend(), [&](const Pack& pack) {
                return pack.apps && pack.apps->contains(bundle) && pack.appName;
            });
        }
        appName = named != packs.cend() ? *named->appName : info.appName.value_or(bundle);
    } else {
        appName = info.appName.value_or(QString());
    }

    // 3-4.
    const std::optional<RunningApplication> app = Platform::current().workspace->runningApplication(info.pid);
    const bool askable = app && isChromium(info.pid) && !host_.webAccessibilitySwitched().contains(info.pid);
    const Teach::Pick pick = Teach::pick(info, action, appName, site, askable);

    // 5.
    if (pick.kind == Teach::Pick::Kind::target && pick.target) {
        const QString label = pick.target->label;
        teachStep_ = TeachStep::keys(*pick.target);
        teachBubble(teachPromptKeys,
                    QStringLiteral("Now press the shortcut for “") + label + QStringLiteral("”"));
        return;
    }

    // 6. The step stays: the user may click again.
    if (pick.kind == Teach::Pick::Kind::askToDescribe && app) askToDescribe(app->pid);
    const QString asked =
        app && app->localizedName && !app->localizedName->isEmpty() ? *app->localizedName : QStringLiteral("this app");
    teachBubble(QStringLiteral("?"), Teach::pickReason(pick, asked));
}

void Teaching::teachKey(const Shortcut& shortcut) {
    if (teachStep_.kind != TeachStep::Kind::keys || !teachStep_.target) {
        if (isPlainEsc(shortcut)) cancelTeaching(cancelledMessage);
        return;
    }
    const TeachTarget target = *teachStep_.target;

    // The teach key's own press: its hot-key handler cancels.
    const std::optional<Shortcut> teach = host_.teachKeyShortcut();
    if (teach && teach->normalized() == shortcut.normalized()) return;

    const Teach::KeyVerdict verdict =
        Teach::judge(shortcut, Teach::reserved(host_.modeShortcutSetting(), teach), target.isTextBox);
    switch (verdict.kind) {
    case Teach::KeyVerdict::Kind::cancel:
        cancelTeaching(cancelledMessage);
        return;
    case Teach::KeyVerdict::Kind::refuse:
        teachBubble(teachPromptKeys, verdict.message);
        return;
    case Teach::KeyVerdict::Kind::accept: {
        confirming_ = true;
        cancelTeaching(std::nullopt);
        // The dialog comes on a later turn of the event loop, after this
        // key's own handling is over.
        const std::weak_ptr<int> weak = alive_;
        main_.async([this, weak, target, shortcut] {
            if (!weak.expired()) confirmTeach(target, shortcut);
        });
        return;
    }
    case Teach::KeyVerdict::Kind::ignore:
        return;
    }
}

void Teaching::confirmTeach(const TeachTarget& target, const Shortcut& shortcut) {
    // Bounded: a slow application only loses the clash warning.
    const QList<Teach::MenuItem> items = Teach::menuItems(target.pid);
    const std::optional<QString> clash = Teach::menuClash(items, shortcut, target.label);
    host_.hideTeachBubble();
    if (!teachPrompt_) teachPrompt_ = std::make_shared<TeachDialog>();
    // Written again with the new layout's key names while the question is open.
    teachDetails_ = [target, shortcut, clash] { return Teach::confirmText(target, shortcut, clash); };
    const std::weak_ptr<int> weak = alive_;
    teachPrompt_->ask(teachDetails_(), [this, weak, target, shortcut](bool save) {
        if (weak.expired()) return;
        confirming_ = false;
        teachDetails_ = nullptr;
        if (save) saveTaught(target, shortcut);
    });
}

void Teaching::saveTaught(const TeachTarget& target, const Shortcut& shortcut) {
    const Rule rule = Teach::taughtRule(target, shortcut);
    bool describeUI = false;
    for (const RunningApplication& app : Platform::current().workspace->runningApplications()) {
        if (app.bundleId == target.bundleId) {
            describeUI = isChromium(app.pid);
            break;
        }
    }
    const PackResult<QString> saved =
        store_.saveTaught(rule, target.bundleId, target.appName, target.label, target.siteHost, describeUI);
    // The dialog has gone and the panel is usually closed: the result is also
    // said by the pointer.
    if (!saved) {
        host_.setPackNotice(saved.message());
        host_.tellResult(saved.message());
        return;
    }
    host_.setPackNotice(Teach::savedNotice(target, shortcut));
    host_.tellResult(Teach::savedNotice(target, shortcut));
    host_.editOverrides(saved.value(), [&](PackOverride& entry) { Teach::forgetEdits(entry, rule.id()); });
    host_.watchRuleFiles();
}

void Teaching::askToDescribe(qint32 pid) {
    Accessibility& ax = *Platform::current().accessibility;
    ax.setAttributeValue(ax.application(pid), AXAttribute::manualAccessibility(), AXValue(true));
    host_.webAccessibilitySwitched().insert(pid);
}

void Teaching::layoutSwitched() {
    if (teachPrompt_ && teachDetails_) teachPrompt_->retell(teachDetails_());
}

bool Teaching::isChromium(qint32 pid) const {
    if (chromiumTest_) return chromiumTest_(pid);
    return Chromium::isChromium(Chromium::executableOf(pid));
}

}  // namespace tipwell
