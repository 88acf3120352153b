/* The X side of bench/menu_open.sh: links only xcb, so it sleeps in the X connection until the
 * server reports.
 *
 *   menu_watch X Y
 *       Moves the pointer (XTest) to X,Y, subscribes to the map events of the root window's
 *       children, presses the right button there and prints "mapped_us=N", the time from the
 *       press to the MapNotify of the first window mapped after it (the menu). Then releases the
 *       button, presses Escape to close the menu and waits until it is unmapped.
 */
#define _GNU_SOURCE
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#include <xcb/xtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int64_t now_us(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

/* Waits for an event of type want (MapNotify or UnmapNotify) of a root child other than skip;
 * returns that window, 0 after timeout_us. */
static xcb_window_t wait_for(xcb_connection_t* c, uint8_t want, xcb_window_t skip, int64_t timeout_us) {
    const int64_t end = now_us() + timeout_us;
    while (now_us() < end) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            struct timespec ts = {0, 200000};
            nanosleep(&ts, NULL);
            continue;
        }
        const uint8_t type = e->response_type & 0x7f;
        xcb_window_t w = 0;
        if (type == XCB_MAP_NOTIFY && want == XCB_MAP_NOTIFY) {
            w = ((xcb_map_notify_event_t*)e)->window;
        } else if (type == XCB_UNMAP_NOTIFY && want == XCB_UNMAP_NOTIFY) {
            w = ((xcb_unmap_notify_event_t*)e)->window;
        }
        free(e);
        if (w && w != skip) {
            return w;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: menu_watch X Y\n");
        return 2;
    }
    int n = 0;
    xcb_connection_t* c = xcb_connect(NULL, &n);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "menu_watch: cannot connect to the display\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < n; ++i) {
        xcb_screen_next(&it);
    }
    xcb_screen_t* s = it.data;
    const int16_t x = (int16_t)atoi(argv[1]);
    const int16_t y = (int16_t)atoi(argv[2]);
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, s->root, x, y, 0);
    xcb_flush(c);
    struct timespec settle = {0, 150000000};
    nanosleep(&settle, NULL);

    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(c, xcb_change_window_attributes_checked(c, s->root, XCB_CW_EVENT_MASK, &mask));
    const int64_t t0 = now_us();
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, s->root, 0, 0, 0);
    xcb_flush(c);
    const xcb_window_t menu = wait_for(c, XCB_MAP_NOTIFY, 0, 5000000);
    const int64_t t1 = now_us();
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, s->root, 0, 0, 0);
    xcb_flush(c);
    if (!menu) {
        fprintf(stderr, "menu_watch: no window was mapped\n");
        return 1;
    }
    printf("mapped_us=%lld\n", (long long)(t1 - t0));
    fflush(stdout);

    nanosleep(&settle, NULL);
    /* Escape (keysym 0xff1b) closes the menu: its keycode is 9 on every X server's evdev map. */
    xcb_test_fake_input(c, XCB_KEY_PRESS, 9, XCB_CURRENT_TIME, s->root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, 9, XCB_CURRENT_TIME, s->root, 0, 0, 0);
    xcb_flush(c);
    wait_for(c, XCB_UNMAP_NOTIFY, 0, 5000000);
    xcb_disconnect(c);
    return 0;
}
