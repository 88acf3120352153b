/* The X side of the whole-process benchmarks. It links only xcb, so it neither polls nor
 * competes with the program it watches: it sleeps in the X connection until the server reports.
 *
 *   xwatch start [-t TITLE] [-r MS] -- PROGRAM [ARGS...]
 *       Subscribes to the map events of the root window's children, then starts PROGRAM and
 *       prints "mapped_us=N", the time from just before exec to the MapNotify of its window (a
 *       top-level window titled TITLE, or the first one mapped). With -r, it waits MS ms more and
 *       prints "rss_kb=N" from /proc/PID/status. The program is then ended with SIGKILL, so that
 *       what it does at exit (writing its placement) is not counted anywhere.
 *
 *   xwatch slide -p PID -x XPID -t TITLE -e X,Y -l X,Y [-s MS]
 *       Moves the pointer (XTest) to the enter point, records every ConfigureNotify of the
 *       window titled TITLE until it has been still for MS ms (default 250), moves the pointer to
 *       the leave point and records again until still. Prints the processor time of PID and of
 *       the X server XPID over that span (all threads, from /proc/PID/task/N/schedstat), the
 *       span itself and each position with its time from the first move as "pos=X,Y,US".
 *
 *   xwatch replay -p PID -x XPID -t TITLE -g WxH -d SPAN_US pos=X,Y,US ...
 *       The reference for a slide: sizes the window titled TITLE to WxH at the first position,
 *       waits for the program to settle, then moves it from outside through the given positions
 *       at the given times and waits out the same span. Prints the same processor times.
 */
#define _GNU_SOURCE
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#include <xcb/xtest.h>

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int64_t now_us(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

static void sleep_us(int64_t us) {
    if (us <= 0) {
        return;
    }
    struct timespec ts = {us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

/* Processor time of every thread of a process, in nanoseconds; -1 when it is gone. */
static int64_t cpu_ns(int pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", pid);
    DIR* d = opendir(path);
    if (!d) {
        return -1;
    }
    int64_t sum = 0;
    struct dirent* e;
    while ((e = readdir(d))) {
        if (e->d_name[0] == '.') {
            continue;
        }
        char file[320];
        snprintf(file, sizeof file, "/proc/%d/task/%s/schedstat", pid, e->d_name);
        FILE* f = fopen(file, "r");
        if (f) {
            long long ns = 0;
            if (fscanf(f, "%lld", &ns) == 1) {
                sum += ns;
            }
            fclose(f);
        }
    }
    closedir(d);
    return sum;
}

static long rss_kb(int pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE* f = fopen(path, "r");
    if (!f) {
        return -1;
    }
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f)) {
        if (sscanf(line, "VmRSS: %ld", &kb) == 1) {
            break;
        }
    }
    fclose(f);
    return kb;
}

static xcb_connection_t* conn;
static xcb_screen_t* screen;

static void connect_display(void) {
    int n = 0;
    conn = xcb_connect(NULL, &n);
    if (xcb_connection_has_error(conn)) {
        fprintf(stderr, "xwatch: cannot connect to the display\n");
        exit(2);
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < n; ++i) {
        xcb_screen_next(&it);
    }
    screen = it.data;
}

static void watch_root(void) {
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t c = xcb_change_window_attributes_checked(conn, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_generic_error_t* err = xcb_request_check(conn, c);
    if (err) {
        fprintf(stderr, "xwatch: cannot watch the root window\n");
        exit(2);
    }
}

static int title_is(xcb_window_t w, const char* title) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(conn, xcb_get_property(conn, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                               NULL);
    int same = 0;
    if (r) {
        const int len = xcb_get_property_value_length(r);
        same = len == (int)strlen(title) && memcmp(xcb_get_property_value(r), title, len) == 0;
        free(r);
    }
    return same;
}

/* The mapped top-level window with that title (a program may hold unmapped ones as well). */
static xcb_window_t find_window(const char* title) {
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(conn, xcb_query_tree(conn, screen->root), NULL);
    xcb_window_t found = 0;
    if (t) {
        xcb_window_t* kids = xcb_query_tree_children(t);
        for (int i = 0; i < xcb_query_tree_children_length(t) && !found; ++i) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, kids[i]), NULL);
            const int viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
            if (viewable && title_is(kids[i], title)) {
                found = kids[i];
            }
        }
        free(t);
    }
    return found;
}

/* The next event, or NULL after timeout_us. */
static xcb_generic_event_t* next_event(int64_t timeout_us) {
    const int64_t end = now_us() + timeout_us;
    for (;;) {
        xcb_generic_event_t* e = xcb_poll_for_event(conn);
        if (e) {
            return e;
        }
        if (xcb_connection_has_error(conn)) {
            return NULL;
        }
        const int64_t left = end - now_us();
        if (left <= 0) {
            return NULL;
        }
        struct pollfd p = {xcb_get_file_descriptor(conn), POLLIN, 0};
        poll(&p, 1, (int)((left + 999) / 1000));
    }
}

static int cmd_start(int argc, char** argv) {
    const char* title = NULL;
    int rss_after_ms = -1;
    int i = 0;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (!strcmp(argv[i], "-t") && i + 1 < argc) {
            title = argv[++i];
        } else if (!strcmp(argv[i], "-r") && i + 1 < argc) {
            rss_after_ms = atoi(argv[++i]);
        }
    }
    if (i + 1 >= argc) {
        fprintf(stderr, "usage: xwatch start [-t TITLE] [-r MS] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    char** program = argv + i + 1;
    connect_display();
    watch_root();

    const int64_t t0 = now_us();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(program[0], program);
        _exit(127);
    }
    int64_t mapped = -1;
    while (mapped < 0) {
        xcb_generic_event_t* e = next_event(30000000);
        if (!e) {
            break;
        }
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const int64_t t = now_us();
            const xcb_map_notify_event_t* m = (const xcb_map_notify_event_t*)e;
            if (!m->override_redirect && (!title || title_is(m->window, title))) {
                mapped = t - t0;
            }
        }
        free(e);
    }
    int rc = 0;
    if (mapped < 0) {
        fprintf(stderr, "xwatch: %s mapped no window\n", program[0]);
        rc = 1;
    } else {
        printf("mapped_us=%lld\n", (long long)mapped);
        if (rss_after_ms >= 0) {
            sleep_us((int64_t)rss_after_ms * 1000);
            printf("rss_kb=%ld\n", rss_kb(pid));
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    xcb_disconnect(conn);
    return rc;
}

struct span {
    int pid, xpid;
    int64_t app0, x0, t0;
};

static void span_begin(struct span* s) {
    s->app0 = cpu_ns(s->pid);
    s->x0 = cpu_ns(s->xpid);
    s->t0 = now_us();
}

static void span_end(const struct span* s) {
    const int64_t app = cpu_ns(s->pid) - s->app0;
    const int64_t x = cpu_ns(s->xpid) - s->x0;
    printf("span_us=%lld\napp_cpu_us=%lld\nx_cpu_us=%lld\n", (long long)(now_us() - s->t0), (long long)(app / 1000),
           (long long)(x / 1000));
}

static void fake_motion(int x, int y) {
    xcb_test_fake_input(conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, (int16_t)x, (int16_t)y, 0);
    xcb_flush(conn);
}

/* Records the window's positions until it has been still for still_us (at most 10 s). */
static int record_moves(xcb_window_t w, int64_t origin, int64_t still_us, int moved_before) {
    int moves = 0;
    const int64_t give_up = now_us() + 10000000;
    while (now_us() < give_up) {
        /* Until it first moves, wait long (the pointer's dwell comes first). */
        xcb_generic_event_t* e = next_event(moves || moved_before ? still_us : 3000000);
        if (!e) {
            break;
        }
        if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            const xcb_configure_notify_event_t* c = (const xcb_configure_notify_event_t*)e;
            if (c->window == w) {
                printf("pos=%d,%d,%lld\n", c->x, c->y, (long long)(now_us() - origin));
                ++moves;
            }
        }
        free(e);
    }
    return moves;
}

static int parse_pair(const char* s, char sep, int* a, int* b) {
    char* end;
    *a = (int)strtol(s, &end, 10);
    if (*end != sep) {
        return 0;
    }
    *b = (int)strtol(end + 1, &end, 10);
    return *end == 0;
}

static int cmd_slide(int argc, char** argv) {
    struct span s = {0};
    const char* title = NULL;
    int ex = -1, ey = -1, lx = -1, ly = -1;
    int64_t still_us = 250000;
    for (int i = 0; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "-p")) {
            s.pid = atoi(argv[i + 1]);
        } else if (!strcmp(argv[i], "-x")) {
            s.xpid = atoi(argv[i + 1]);
        } else if (!strcmp(argv[i], "-t")) {
            title = argv[i + 1];
        } else if (!strcmp(argv[i], "-e")) {
            parse_pair(argv[i + 1], ',', &ex, &ey);
        } else if (!strcmp(argv[i], "-l")) {
            parse_pair(argv[i + 1], ',', &lx, &ly);
        } else if (!strcmp(argv[i], "-s")) {
            still_us = atoll(argv[i + 1]) * 1000;
        }
    }
    if (!s.pid || !s.xpid || !title || ex < 0 || lx < 0) {
        fprintf(stderr, "usage: xwatch slide -p PID -x XPID -t TITLE -e X,Y -l X,Y [-s MS]\n");
        return 2;
    }
    connect_display();
    const xcb_window_t w = find_window(title);
    if (!w) {
        fprintf(stderr, "xwatch: no window titled %s\n", title);
        return 1;
    }
    watch_root();
    span_begin(&s);
    fake_motion(ex, ey);
    const int out = record_moves(w, s.t0, still_us, 0);
    fake_motion(lx, ly);
    const int back = record_moves(w, s.t0, still_us, 0);
    span_end(&s);
    printf("moves_out=%d\nmoves_back=%d\n", out, back);
    xcb_disconnect(conn);
    return out > 0 && back > 0 ? 0 : 1;
}

static int cmd_replay(int argc, char** argv) {
    struct span s = {0};
    const char* title = NULL;
    int gw = 0, gh = 0;
    int64_t span_us = 0;
    int first_pos = argc;
    for (int i = 0; i < argc; ++i) {
        if (!strncmp(argv[i], "pos=", 4)) {
            first_pos = i;
            break;
        }
        if (i + 1 >= argc) {
            break;
        }
        if (!strcmp(argv[i], "-p")) {
            s.pid = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "-x")) {
            s.xpid = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "-t")) {
            title = argv[++i];
        } else if (!strcmp(argv[i], "-g")) {
            parse_pair(argv[++i], 'x', &gw, &gh);
        } else if (!strcmp(argv[i], "-d")) {
            span_us = atoll(argv[++i]);
        }
    }
    const int n = argc - first_pos;
    if (!s.pid || !s.xpid || !title || gw <= 0 || gh <= 0 || n <= 0) {
        fprintf(stderr, "usage: xwatch replay -p PID -x XPID -t TITLE -g WxH -d SPAN_US pos=X,Y,US ...\n");
        return 2;
    }
    int* xs = calloc(n, sizeof *xs);
    int* ys = calloc(n, sizeof *ys);
    int64_t* ts = calloc(n, sizeof *ts);
    for (int i = 0; i < n; ++i) {
        long long t = 0;
        if (sscanf(argv[first_pos + i], "pos=%d,%d,%lld", &xs[i], &ys[i], &t) != 3) {
            fprintf(stderr, "xwatch: bad position %s\n", argv[first_pos + i]);
            return 2;
        }
        ts[i] = t;
    }
    connect_display();
    const xcb_window_t w = find_window(title);
    if (!w) {
        fprintf(stderr, "xwatch: no window titled %s\n", title);
        return 1;
    }
    /* Where the slide starts, at the slid window's size, and then left alone to settle. */
    const uint32_t start[] = {(uint32_t)xs[n - 1], (uint32_t)ys[n - 1], (uint32_t)gw, (uint32_t)gh};
    xcb_configure_window(conn, w,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         start);
    xcb_flush(conn);
    sleep_us(1500000);
    span_begin(&s);
    for (int i = 0; i < n; ++i) {
        sleep_us(s.t0 + ts[i] - now_us());
        const uint32_t xy[] = {(uint32_t)xs[i], (uint32_t)ys[i]};
        xcb_configure_window(conn, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
        xcb_flush(conn);
    }
    sleep_us(s.t0 + span_us - now_us());
    span_end(&s);
    xcb_disconnect(conn);
    free(xs);
    free(ys);
    free(ts);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 2 && !strcmp(argv[1], "start")) {
        return cmd_start(argc - 2, argv + 2);
    }
    if (argc >= 2 && !strcmp(argv[1], "slide")) {
        return cmd_slide(argc - 2, argv + 2);
    }
    if (argc >= 2 && !strcmp(argv[1], "replay")) {
        return cmd_replay(argc - 2, argv + 2);
    }
    fprintf(stderr, "usage: xwatch start|slide|replay ...\n");
    return 2;
}
