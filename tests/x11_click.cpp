// Clicks the left mouse button at a point of a window on the X server, for
// the real-window test, which has no input tool of its own: a button press
// and release sent to the program that owns the window.
//
//   x11_click WINDOW X Y      WINDOW as xwininfo prints it (0x...), X and Y
//                             in the window's own pixels
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Milliseconds, as the server's timestamps count them; only their order and
// distance matter to the program (a double click is two presses close in time).
xcb_timestamp_t now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return xcb_timestamp_t(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

bool send(xcb_connection_t* c, xcb_window_t window, xcb_window_t root, int x, int y, int rootX, int rootY,
          bool press)
{
    // xcb_send_event takes a 32-byte event.
    union {
        xcb_button_press_event_t button;
        char bytes[32];
    } event{};
    event.button.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
    event.button.detail = 1;  // the left button
    event.button.time = now();
    event.button.root = root;
    event.button.event = window;
    event.button.child = XCB_NONE;
    event.button.root_x = int16_t(rootX);
    event.button.root_y = int16_t(rootY);
    event.button.event_x = int16_t(x);
    event.button.event_y = int16_t(y);
    event.button.state = press ? 0 : XCB_BUTTON_MASK_1;
    event.button.same_screen = 1;
    // No event mask: the event goes to the client that made the window.
    const xcb_void_cookie_t cookie = xcb_send_event_checked(c, 0, window, 0, event.bytes);
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
        std::fprintf(stderr, "x11_click: the server refused the event (error %d)\n", int(error->error_code));
        std::free(error);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: x11_click WINDOW X Y\n");
        return 2;
    }
    char* end = nullptr;
    const auto window = xcb_window_t(std::strtoul(argv[1], &end, 0));
    if (!end || *end || window == 0) {
        std::fprintf(stderr, "x11_click: not a window id: %s\n", argv[1]);
        return 2;
    }
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x11_click: no X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* place =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, int16_t(x), int16_t(y)), nullptr);
    if (!place) {
        std::fprintf(stderr, "x11_click: no window %s\n", argv[1]);
        xcb_disconnect(c);
        return 1;
    }
    const bool sent = send(c, window, root, x, y, place->dst_x, place->dst_y, true)
                      && send(c, window, root, x, y, place->dst_x, place->dst_y, false);
    std::free(place);
    xcb_disconnect(c);
    return sent ? 0 : 1;
}
