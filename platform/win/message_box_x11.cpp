// The watch runs on XCB, not Xlib: an error on its connection (the box closed between the map and
// the move) comes back as a reply instead of reaching the process's Xlib error handler, which the
// framework chains to Xlib's exit(1). The connection is set up (the root's substructure selected
// and the owner's place read) on the caller's thread before the box exists, then only the watch
// thread uses it until the destructor joins that thread.
#include "platform/win/message_box_x11.h"

#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace win {

struct X11BoxCentring::Watch {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_window_t owner = 0;
    std::string caption;
    SDL_Rect area{};    // where the box's middle goes: the owner on screen, else the usable area
    SDL_Rect screen{};  // the box's top-left corner stays inside
    std::atomic<bool> stop{false};
    std::thread thread;

    ~Watch() {
        stop = true;
        if (thread.joinable()) thread.join();
        if (connection != nullptr) xcb_disconnect(connection);
    }

    bool NamedAsCaption(xcb_window_t window) {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (reply == nullptr) return false;
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
        const bool same = length == caption.size() && std::memcmp(xcb_get_property_value(reply), caption.data(), length) == 0;
        std::free(reply);
        return same;
    }

    void Centre(xcb_window_t box) {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, box), nullptr);
        if (geometry == nullptr) return;
        const int width = geometry->width + 2 * geometry->border_width;
        const int height = geometry->height + 2 * geometry->border_width;
        std::free(geometry);
        int x = area.x + (area.w - width) / 2;
        int y = area.y + (area.h - height) / 2;
        // A box larger than the screen shows its title and first lines rather than its middle.
        x = std::max(screen.x, std::min(x, screen.x + screen.w - width));
        y = std::max(screen.y, std::min(y, screen.y + screen.h - height));
        const std::uint32_t place[2] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
        xcb_configure_window(connection, box, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        xcb_flush(connection);
    }

    // Until the box has been placed or closed.
    void Run() {
        const int fd = xcb_get_file_descriptor(connection);
        while (!stop && xcb_connection_has_error(connection) == 0) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                bool placed = false;
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                    if (map->event == root && map->window != owner && map->override_redirect == 0 && NamedAsCaption(map->window)) {
                        Centre(map->window);
                        placed = true;
                    }
                }
                std::free(event);
                if (placed) return;
            }
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 50);
        }
    }
};

X11BoxCentring::X11BoxCentring(SDL_Window* owner, const std::string& caption) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    auto watch = std::make_unique<Watch>();
    int screenNumber = 0;
    watch->connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(watch->connection) != 0) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(watch->connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return;
    watch->root = screens.data->root;
    watch->caption = caption;
    watch->screen = {0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels};
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) watch->screen = usable;
    watch->area = watch->screen;

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (owner != nullptr && SDL_GetWindowWMInfo(owner, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        watch->owner = static_cast<xcb_window_t>(info.info.x11.window);
        xcb_connection_t* c = watch->connection;
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, watch->owner), nullptr);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, watch->owner), nullptr);
        xcb_translate_coordinates_reply_t* origin =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, watch->owner, watch->root, 0, 0), nullptr);
        // A hidden owner (the device failed before the window showed) has no place to be centred on.
        if (attributes != nullptr && geometry != nullptr && origin != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            watch->area = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
        }
        std::free(attributes);
        std::free(geometry);
        std::free(origin);
    }

    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(watch->connection, watch->root, XCB_CW_EVENT_MASK, &events);
    // A round trip: the selection is in force before the box can map.
    std::free(xcb_get_input_focus_reply(watch->connection, xcb_get_input_focus(watch->connection), nullptr));
    Watch* w = watch.get();
    watch->thread = std::thread([w] { w->Run(); });
    m_watch = std::move(watch);
}

X11BoxCentring::~X11BoxCentring() = default;

}  // namespace win
