#include "platform/linux/X11WindowBatch.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <utility>

namespace tipwell {

namespace {

// A 32-bit property as X11Connection::longs reads it: nothing when it is
// missing, of another format or its window is gone; no items when it is of
// another type than asked.
using Longs = std::optional<std::vector<std::uint32_t>>;

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, Window w, Atom property, Atom type, std::uint32_t items) {
    return xcb_get_property(c, 0, static_cast<xcb_window_t>(w), static_cast<xcb_atom_t>(property),
                            static_cast<xcb_atom_t>(type), 0, items);
}

Longs longsOf(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, &error);
    std::free(error);
    if (!reply) return std::nullopt;
    Longs result;
    if (reply->type != XCB_NONE && reply->format == 32) {
        const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        result.emplace(items, items + reply->value_len);
    }
    std::free(reply);
    return result;
}

std::optional<std::uint32_t> firstOf(const Longs& items) {
    if (!items || items->empty()) return std::nullopt;
    return items->front();
}

// The children bottom to top; none when the window is gone.
std::vector<Window> childrenOf(xcb_connection_t* c, xcb_query_tree_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, cookie, &error);
    std::free(error);
    std::vector<Window> result;
    if (!reply) return result;
    const xcb_window_t* items = xcb_query_tree_children(reply);
    result.assign(items, items + xcb_query_tree_children_length(reply));
    std::free(reply);
    return result;
}

struct Atoms {
    Atom wmState, pid, type, state, opacity;
    Atom desktop, normal, dialog, skipTaskbar;
};

// What decides a window's description, asked in one go.
struct Facts {
    Longs pid, types, states, opacity;
};
struct FactsCookies {
    std::optional<xcb_get_property_cookie_t> pid, types, states;
    xcb_get_property_cookie_t opacity;
};

FactsCookies askFacts(xcb_connection_t* c, const Atoms& a, Window w, bool opacityOnly) {
    FactsCookies f;
    if (!opacityOnly) {
        f.pid = askProperty(c, w, a.pid, XCB_ATOM_CARDINAL, 1);
        f.types = askProperty(c, w, a.type, XCB_ATOM_ATOM, 4096);
        f.states = askProperty(c, w, a.state, XCB_ATOM_ATOM, 4096);
    }
    f.opacity = askProperty(c, w, a.opacity, XCB_ATOM_CARDINAL, 1);
    return f;
}

Facts factsOf(xcb_connection_t* c, const FactsCookies& f) {
    Facts facts;
    if (f.pid) facts.pid = longsOf(c, *f.pid);
    if (f.types) facts.types = longsOf(c, *f.types);
    if (f.states) facts.states = longsOf(c, *f.states);
    facts.opacity = longsOf(c, f.opacity);
    return facts;
}

std::optional<qint32> pidFrom(const Longs& value) {
    const auto pid = firstOf(value);
    if (!pid || *pid == 0 || *pid > 0x7fffffffU) return std::nullopt;
    return static_cast<qint32>(*pid);
}

// What is known of a window below a frame while its client is looked for.
struct Node {
    bool hasState = false;         // carries WM_STATE
    std::vector<Window> children;  // bottom to top
};
using Nodes = std::unordered_map<Window, Node>;

enum class Search { found, none, pending };

// The walk of X11Windows::findClient over what is known so far: the window
// itself, then its children top to bottom, depth first. Pending where it
// reaches a window not asked about yet; those go to `missing` with the
// levels left below them.
Search search(const Nodes& nodes, Window w, int depth, Window& found, std::vector<std::pair<Window, int>>& missing) {
    auto it = nodes.find(w);
    if (it == nodes.end()) {
        missing.emplace_back(w, depth);
        return Search::pending;
    }
    if (it->second.hasState) {
        found = w;
        return Search::found;
    }
    if (depth <= 0) return Search::none;
    Search result = Search::none;
    const std::vector<Window>& children = it->second.children;
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        const Search r = search(nodes, *child, depth - 1, found, missing);
        // The windows after the first client found never count.
        if (r == Search::found) return result == Search::pending ? Search::pending : Search::found;
        if (r == Search::pending) result = Search::pending;
    }
    return result;
}

struct NodeCookies {
    xcb_get_property_cookie_t state;
    std::optional<xcb_query_tree_cookie_t> tree;
};

NodeCookies askNode(xcb_connection_t* c, const Atoms& a, Window w, bool withChildren) {
    NodeCookies n{askProperty(c, w, a.wmState, XCB_GET_PROPERTY_TYPE_ANY, 1), std::nullopt};
    if (withChildren) n.tree = xcb_query_tree(c, static_cast<xcb_window_t>(w));
    return n;
}

Node nodeOf(xcb_connection_t* c, const NodeCookies& n) {
    Node node;
    node.hasState = longsOf(c, n.state).has_value();
    if (n.tree) node.children = childrenOf(c, *n.tree);
    return node;
}

// The levels findClient looks below a frame.
constexpr int kClientDepth = 3;

}  // namespace

X11WindowBatch::X11WindowBatch(X11Connection& connection) : connection_(connection) {}

std::vector<std::optional<X11WindowBatch::Attributes>> X11WindowBatch::attributes(const std::vector<Window>& windows) {
    std::vector<std::optional<Attributes>> result(windows.size());
    if (windows.empty() || connection_.isLost()) return result;
    xcb_connection_t* c = XGetXCBConnection(connection_.display());
    // XGetWindowAttributes asks these two.
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
    cookies.reserve(windows.size());
    for (Window w : windows) {
        cookies.emplace_back(xcb_get_window_attributes(c, static_cast<xcb_window_t>(w)),
                             xcb_get_geometry(c, static_cast<xcb_window_t>(w)));
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, cookies[i].first, &error);
        std::free(error);
        error = nullptr;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, cookies[i].second, &error);
        std::free(error);
        if (attributes && geometry) {
            Attributes a;
            a.overrideRedirect = attributes->override_redirect;
            a.bounds = QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                             geometry->height + 2 * geometry->border_width);
            a.viewable = attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
                         attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry->width > 0 &&
                         geometry->height > 0;
            result[i] = a;
        }
        std::free(attributes);
        std::free(geometry);
    }
    return result;
}

std::vector<X11WindowBatch::Description> X11WindowBatch::describe(const std::vector<Request>& requests) {
    const std::size_t n = requests.size();
    std::vector<Description> result(n);
    for (std::size_t i = 0; i < n; ++i) result[i].client = requests[i].knownClient.value_or(requests[i].frame);
    if (n == 0 || connection_.isLost()) return result;
    xcb_connection_t* c = XGetXCBConnection(connection_.display());
    // Interned before the first round: each is a round trip the first time.
    const Atoms a{connection_.atom("WM_STATE"),
                  connection_.atom("_NET_WM_PID"),
                  connection_.atom("_NET_WM_WINDOW_TYPE"),
                  connection_.atom("_NET_WM_STATE"),
                  connection_.atom("_NET_WM_WINDOW_OPACITY"),
                  connection_.atom("_NET_WM_WINDOW_TYPE_DESKTOP"),
                  connection_.atom("_NET_WM_WINDOW_TYPE_NORMAL"),
                  connection_.atom("_NET_WM_WINDOW_TYPE_DIALOG"),
                  connection_.atom("_NET_WM_STATE_SKIP_TASKBAR")};

    // The frames: their own facts, and where the client may lie below, the
    // frame's WM_STATE and children. A known client's opacity comes along.
    auto lookBelow = [&](std::size_t i) { return !requests[i].knownClient && !requests[i].overrideRedirect; };
    std::vector<FactsCookies> frameAsked;
    std::vector<std::optional<FactsCookies>> knownClientAsked(n);
    std::vector<std::optional<NodeCookies>> frameNodeAsked(n);
    frameAsked.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Request& r = requests[i];
        frameAsked.push_back(askFacts(c, a, r.frame, r.knownClient.has_value()));
        if (r.knownClient && *r.knownClient != r.frame) knownClientAsked[i] = askFacts(c, a, *r.knownClient, true);
        if (lookBelow(i)) frameNodeAsked[i] = askNode(c, a, r.frame, true);
    }
    std::vector<Facts> frameFacts;
    std::vector<Facts> clientFacts(n);
    frameFacts.reserve(n);
    Nodes nodes;
    for (std::size_t i = 0; i < n; ++i) {
        frameFacts.push_back(factsOf(c, frameAsked[i]));
        if (knownClientAsked[i]) clientFacts[i] = factsOf(c, *knownClientAsked[i]);
        if (frameNodeAsked[i]) nodes[requests[i].frame] = nodeOf(c, *frameNodeAsked[i]);
    }

    // A level of children a round, for the frames whose client has not
    // shown yet.
    std::vector<std::size_t> searching;
    for (std::size_t i = 0; i < n; ++i) {
        if (lookBelow(i)) searching.push_back(i);
    }
    while (!searching.empty()) {
        std::vector<std::pair<Window, int>> missing;
        std::vector<std::size_t> still;
        for (std::size_t i : searching) {
            Window found = 0;
            switch (search(nodes, requests[i].frame, kClientDepth, found, missing)) {
            case Search::found: result[i].client = found; break;
            case Search::none: result[i].client = requests[i].frame; break;
            case Search::pending: still.push_back(i); break;
            }
        }
        if (missing.empty()) break;
        std::vector<NodeCookies> asked;
        asked.reserve(missing.size());
        for (const auto& [w, depth] : missing) asked.push_back(askNode(c, a, w, depth > 0));
        for (std::size_t k = 0; k < missing.size(); ++k) nodes[missing[k].first] = nodeOf(c, asked[k]);
        searching = std::move(still);
    }

    // The clients found below their frames.
    std::vector<std::optional<FactsCookies>> clientAsked(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (lookBelow(i) && result[i].client != requests[i].frame)
            clientAsked[i] = askFacts(c, a, result[i].client, false);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (clientAsked[i]) clientFacts[i] = factsOf(c, *clientAsked[i]);
    }

    for (std::size_t i = 0; i < n; ++i) {
        Description& d = result[i];
        const Request& r = requests[i];
        const bool below = d.client != r.frame;
        const Facts& own = below ? clientFacts[i] : frameFacts[i];
        if (!r.knownClient) {
            d.pid = pidFrom(own.pid);
            if (!d.pid && below) d.pid = pidFrom(frameFacts[i].pid);
            if (own.types) {
                const auto& types = *own.types;
                d.desktop = std::find(types.begin(), types.end(), a.desktop) != types.end();
                d.normalType = types.empty() || std::any_of(types.begin(), types.end(), [&](std::uint32_t t) {
                                   return t == a.normal || t == a.dialog;
                               });
            }
            if (own.states) {
                const auto& states = *own.states;
                d.skipTaskbar = std::find(states.begin(), states.end(), a.skipTaskbar) != states.end();
            }
        }
        auto opacity = firstOf(frameFacts[i].opacity);
        if (!opacity && below) opacity = firstOf(clientFacts[i].opacity);
        if (opacity) d.alpha = static_cast<double>(*opacity) / 4294967295.0;
    }
    return result;
}

}  // namespace tipwell
