// Checks that pin the built-in packs on typical clicks: the browser and VS
// Code packs, the macOS Dock pack the self-test keeps, the tool letters of
// Figma and the packs for web sites.

#include "model/AXNames.h"
#include "selftest/Blocks.h"
#include "selftest/MacPacks.h"
#include "selftest/PackLookup.h"

#include "model/Browsers.h"
#include "model/DefaultPacks.h"
#include "model/ElementInfo.h"
#include "model/Pack.h"
#include "model/Rule.h"

#include <QUrl>

#include <optional>

namespace tipwell::SelfTestBlocks {

namespace {

bool hasKeys(const std::optional<Rule>& rule, const QString& keys) { return rule && rule->keys == keys; }

// The host of a pack's first site: the text up to its first "/".
std::optional<QString> firstSiteHost(const std::optional<Pack>& pack) {
    if (!pack || !pack->sites || pack->sites->isEmpty()) return std::nullopt;
    const QStringList pieces = pack->sites->first().split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    return pieces.first();
}

std::optional<QUrl> address(const std::optional<QString>& host, const QString& before, const QString& path) {
    if (!host) return std::nullopt;
    return QUrl(QStringLiteral("https://") + before + *host + path);
}

bool covers(const std::optional<Pack>& pack, const std::optional<QUrl>& url) {
    return pack && url && pack->covers(*url);
}

QString urlDetail(const std::optional<QUrl>& url) {
    return url ? url->toString() : QStringLiteral("no address: the pack has no site");
}

}  // namespace

// Block 6: the browser pack and web players.
void browserPack(Checker& check) {
    const auto browser = decodeText(DefaultPacks::browser());
    const auto vimium = builtInFile(QStringLiteral("browser-vimium.json"));

    const ElementInfo toolbarBack{.role = AXRole::button(),
                                  .title = "Back",
                                  .ancestorRoles = {AXRole::group(), AXRole::toolbar(), AXRole::window()}};
    const ElementInfo pageBack{.role = AXRole::button(),
                               .title = "Back",
                               .ancestorRoles = {AXRole::group(), AXRole::webArea(), AXRole::window()}};
    const ElementInfo playButton{.role = AXRole::button(),
                                 .detail = "play",
                                 .ancestorRoles = {AXRole::group(), AXRole::webArea(), AXRole::window()}};
    const ElementInfo playlistButton{.role = AXRole::button(),
                                     .detail = "Playlist",
                                     .ancestorRoles = {AXRole::group(), AXRole::webArea(), AXRole::window()}};
    const ElementInfo playerPicture{
        .role = AXRole::group(),
        .subrole = AXRole::emptyGroup(),
        .ancestorRoles = {AXRole::group(), AXRole::group(), AXRole::webArea(), AXRole::window()},
        .nearbyButtons = {"Play video", "Mute video"}};
    const ElementInfo emptyBox{.role = AXRole::group(),
                               .subrole = AXRole::emptyGroup(),
                               .ancestorRoles = {AXRole::group(), AXRole::group(), AXRole::webArea(), AXRole::window()},
                               .nearbyButtons = {"Share", "Download"}};

    check(QStringLiteral("browser pack covers Firefox and Chromium"),
          browser && browser->apps && browser->apps->contains(QStringLiteral("firefox-esr")) &&
              browser->apps->contains(QStringLiteral("chromium")),
          [&] { return browser && browser->apps ? Checker::list(*browser->apps) : QStringLiteral("no apps"); });

    const qint64 browserPriority = browser ? browser->priority.value_or(0) : 0;
    const qint64 vimiumPriority = vimium ? vimium->priority.value_or(0) : 0;
    check(QStringLiteral("Vimium outranks the browser pack"), browserPriority < vimiumPriority, [&] {
        return Checker::gotWant(QString::number(browserPriority), QStringLiteral("less than ") + QString::number(vimiumPriority));
    });

    const auto back = firstMatch(browser, toolbarBack);
    check(QStringLiteral("browser Back button hints ⌥ ←"), hasKeys(back, QStringLiteral("⌥ ←")), [&] { return gotKeys(back); });

    check(QStringLiteral("a web page's own Back button gets no browser hint"), noneMatches(browser, pageBack),
          [&] { return gotKeys(firstMatch(browser, pageBack)); });

    const auto play = firstMatch(browser, playButton);
    check(QStringLiteral("a web video's play button hints Space"), hasKeys(play, QStringLiteral("Space")),
          [&] { return gotKeys(play); });

    check(QStringLiteral("a Playlist button gets no play hint"), noneMatches(browser, playlistButton),
          [&] { return gotKeys(firstMatch(browser, playlistButton)); });

    const auto picture = firstMatch(browser, playerPicture);
    check(QStringLiteral("clicking a custom player's picture hints Space"), hasKeys(picture, QStringLiteral("Space")),
          [&] { return gotKeys(picture); });

    check(QStringLiteral("an empty box without a play button gets no play hint"), noneMatches(browser, emptyBox),
          [&] { return gotKeys(firstMatch(browser, emptyBox)); });
}

// Block 9: the Dock pack tries the launchers in order.
void dockPack(Checker& check) {
    // The Dock is macOS's: the pack is the self-test's own copy.
    const auto dock = macOSPack(QStringLiteral("dock-alfred.json"));
    const ElementInfo dockItem{.role = AXRole::dockItem(), .subrole = AXRole::applicationDockItem(), .title = "Notes"};
    const QList<Rule> matching = allMatches(dock, dockItem);

    QStringList order;
    for (const Rule& rule : matching) order.append(rule.requiresRunning.value_or(rule.needs.value_or(QStringLiteral("-"))));
    const QStringList want = {QStringLiteral("aerospaceWorkspace"), QStringLiteral("com.runningwithcrayons.Alfred"),
                              QStringLiteral("com.raycast.macos"), QStringLiteral("-")};
    check(QStringLiteral("Dock tries Alfred, then Raycast, then Spotlight"), order == want,
          [&] { return Checker::gotWant(Checker::list(order), Checker::list(want)); });

    const std::optional<Rule> last = matching.isEmpty() ? std::nullopt : std::optional<Rule>(matching.last());
    check(QStringLiteral("Dock fallback is Spotlight ⌘ Space"),
          last && last->keys == QStringLiteral("⌘ Space") && last->text.contains(QStringLiteral("Spotlight")),
          [&] { return gotKeys(last); });
}

// Block 10: the VS Code pack.
void vscodePack(Checker& check) {
    const auto vscode = decodeText(DefaultPacks::vscode());
    bool backslash = false;
    if (vscode) {
        for (const Rule& rule : vscode->rules) backslash = backslash || rule.keys == QStringLiteral("⌃ \\");
    }
    check(QStringLiteral("VS Code split key is a backslash"), backslash);

    const ElementInfo tooltipButton{
        .role = AXRole::button(),
        .detail =
            "GitLens Launchpad. It's always accessible using the `GitLens: Open Launchpad` command from the "
            "Command Palette"};
    check(QStringLiteral("VS Code: a tooltip that mentions the Command Palette gets no ⌃⇧P hint"),
          noneMatches(vscode, tooltipButton), [&] { return gotKeys(firstMatch(vscode, tooltipButton)); });
}

// Block 20, line 16: the single letters the key listener watches.
void toolLetters(Checker& check) {
    // Figma runs in a browser on Linux; a global pack (the macOS one) and the
    // VS Code pack give no letters.
    auto figma = builtInNamed(QStringLiteral("Figma"));
    if (figma) figma->file = QStringLiteral("figma.json");
    const auto macos = macOSPack(QStringLiteral("macos.json"));
    const auto vscode = builtInFile(QStringLiteral("vscode.json"));

    QHash<QString, QSet<QString>> letters;
    if (figma && macos && vscode) letters = Pack::bareLetters({*figma, *macos, *vscode});
    const QSet<QString> tools = {QStringLiteral("V"), QStringLiteral("F"), QStringLiteral("R"), QStringLiteral("T"),
                                 QStringLiteral("P"), QStringLiteral("H"), QStringLiteral("C")};
    QHash<QString, QSet<QString>> want;
    for (const QString& browser : Browsers::ids()) want.insert(browser, tools);
    check(QStringLiteral("Figma's tool letters are collected for the browsers only"),
          figma && macos && vscode && !want.isEmpty() && letters == want, [&] {
        QStringList got;
        for (auto it = letters.cbegin(); it != letters.cend(); ++it) {
            QStringList set = it.value().values();
            set.sort();
            got.append(it.key() + QStringLiteral(": ") + set.join(QString()));
        }
        got.sort();
        return QStringLiteral("got ") + Checker::list(got);
    });
}

// Block 20, lines 18-27: packs for web sites.
void sitePacks(Checker& check) {
    const auto docs = builtInNamed(QStringLiteral("Google Docs"));
    const auto notion = builtInNamed(QStringLiteral("Notion"));
    const auto higgsfield = builtInNamed(QStringLiteral("Higgsfield"));

    const auto docsHost = firstSiteHost(docs);
    const auto notionHost = firstSiteHost(notion);
    const auto higgsfieldHost = firstSiteHost(higgsfield);
    const auto document = address(docsHost, QString(), QStringLiteral("/document/d/abc/edit"));
    const auto spreadsheet = address(docsHost, QString(), QStringLiteral("/spreadsheets/d/abc"));
    const auto notionPage = address(notionHost, QStringLiteral("www."), QStringLiteral("/My-page-123"));
    const auto lookAlike = address(notionHost, QStringLiteral("not"), QStringLiteral("/x"));
    const auto projectPage = address(higgsfieldHost, QString(), QStringLiteral("/@maker/projects/launch-film"));

    const ElementInfo fileMenu{
        .role = AXRole::menuBarItem(), .title = "File", .ancestorRoles = {AXRole::menuBar(), AXRole::webArea()}};
    const ElementInfo video{.role = AXRole::group(),
                            .subrole = AXRole::emptyGroup(),
                            .ancestorRoles = {AXRole::group(), AXRole::webArea()},
                            .nearbyButtons = {"Pause video", "Mute video"}};
    const ElementInfo fullscreenButton{
        .role = AXRole::button(), .title = "Fullscreen video", .ancestorRoles = {AXRole::webArea()}};

    check(QStringLiteral("Docs pack covers a document"), covers(docs, document), [&] { return urlDetail(document); });
    check(QStringLiteral("Docs pack stays out of Sheets"), docs && spreadsheet && !docs->covers(*spreadsheet),
          [&] { return urlDetail(spreadsheet); });
    check(QStringLiteral("site pack is not a pack for every app"), docs && !docs->isGlobal());
    check(QStringLiteral("Notion pack covers a subdomain"), covers(notion, notionPage), [&] { return urlDetail(notionPage); });
    check(QStringLiteral("a look-alike host is not covered"), notion && lookAlike && !notion->covers(*lookAlike),
          [&] { return urlDetail(lookAlike); });

    const auto file = firstMatch(docs, fileMenu);
    check(QStringLiteral("Docs menu bar File hints ⌥⇧F"), hasKeys(file, QStringLiteral("⌥ ⇧ F")), [&] { return gotKeys(file); });

    check(QStringLiteral("Higgsfield pack covers a project page"), covers(higgsfield, projectPage),
          [&] { return urlDetail(projectPage); });

    const auto doubleClicked = firstMatch(higgsfield, video, MouseAction::doubleClick);
    check(QStringLiteral("double-clicking Higgsfield's video hints F"), hasKeys(doubleClicked, QStringLiteral("F")),
          [&] { return gotKeys(doubleClicked); });

    const auto fullscreen = firstMatch(higgsfield, fullscreenButton);
    check(QStringLiteral("Higgsfield's Fullscreen video button hints F"), hasKeys(fullscreen, QStringLiteral("F")),
          [&] { return gotKeys(fullscreen); });

    check(QStringLiteral("a single click on Higgsfield's video is left to the Space rule"), noneMatches(higgsfield, video),
          [&] { return gotKeys(firstMatch(higgsfield, video)); });
}

}  // namespace tipwell::SelfTestBlocks
