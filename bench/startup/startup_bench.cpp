// How long Ondulo takes from its start to its first paint, against a bare Qt window started the
// same way, alternately, on the X server of $DISPLAY (Xvfb will do, with or without a window
// manager).
//
// The first paint is stamped from the X server's side: every window made while a program starts
// gets a Damage object; the first damage to a window of that program's process (_NET_WM_PID)
// after which the window's pixels hold more than one colour is its first painted image (the
// server's own fill of a newly mapped window's background is one colour, and does not count).
// Each program runs in a folder of its own, prepared by a run before the measured ones, so that
// Ondulo finds its default files as on every start after the first. A third program, the main
// window's controls alone, shows what of Ondulo's time its window itself takes.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> own(T* reply) {
    return Reply<T>(reply, &std::free);
}

class Watcher {
public:
    Watcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            std::fprintf(stderr, "startup_bench: no X server at DISPLAY\n");
            std::exit(1);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage == nullptr || !damage->present) {
            std::fprintf(stderr, "startup_bench: the X server has no Damage extension\n");
            std::exit(1);
        }
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        own(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1),
                                           nullptr));
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        pidAtom_ = atom("_NET_WM_PID");
        xcb_flush(connection_);
    }
    ~Watcher() { xcb_disconnect(connection_); }

    /// Starts `program` in `folder` and returns the milliseconds to its first paint; nothing
    /// when none came within 20 s. The program is ended afterwards.
    std::optional<double> firstPaint(const std::string& program, const std::string& folder) {
        drain();
        const std::string previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const Clock::time_point start = Clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
        std::filesystem::current_path(previous);
        if (spawned != 0) {
            std::fprintf(stderr, "startup_bench: cannot start %s\n", program.c_str());
            std::exit(1);
        }
        std::optional<double> ms;
        while (!ms && Clock::now() - start < std::chrono::seconds(20)) {
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, 5);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const Clock::time_point when = Clock::now();
                if (!ms && painted(event, static_cast<std::uint32_t>(pid)))
                    ms = std::chrono::duration<double, std::milli>(when - start).count();
                std::free(event);
            }
        }
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        for (const xcb_damage_damage_t damage : damages_)
            xcb_damage_destroy(connection_, damage);
        damages_.clear();
        xcb_flush(connection_);
        return ms;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto reply = own(xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    void drain() {
        xcb_flush(connection_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    bool painted(const xcb_generic_event_t* event, std::uint32_t pid) {
        const int type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            const xcb_damage_damage_t damage = xcb_generate_id(connection_);
            xcb_damage_create(connection_, damage, created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            damages_.push_back(damage);
            xcb_flush(connection_);
            return false;
        }
        if (type != damageEvent_)
            return false;
        const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
        // Taken, so that the next damage is told again.
        xcb_damage_subtract(connection_, notify->damage, XCB_NONE, XCB_NONE);
        xcb_flush(connection_);
        return ownedBy(notify->drawable, pid) && manyColours(notify->drawable);
    }

    bool ownedBy(xcb_window_t window, std::uint32_t pid) {
        auto reply = own(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        return reply && xcb_get_property_value_length(reply.get()) == 4 &&
               *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())) == pid;
    }

    bool manyColours(xcb_window_t window) {
        auto geometry = own(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        if (!geometry)
            return false;
        auto image =
            own(xcb_get_image_reply(connection_,
                                    xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                                  0, geometry->width, geometry->height, ~0u),
                                    nullptr));
        if (!image || geometry->depth < 24)
            return false;
        const auto* pixels =
            reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        const int count = xcb_get_image_data_length(image.get()) / 4;
        for (int i = 1; i < count; ++i)
            if ((pixels[i] & 0xFFFFFF) != (pixels[0] & 0xFFFFFF))
                return true;
        return false;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    int damageEvent_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    std::vector<xcb_damage_damage_t> damages_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[]) {
    int runs = 10;
    // Ondulo; its main window's controls alone, as its .ui file makes them (what no deferring
    // can take from the first paint); the bare window the goal is measured against.
    struct Program {
        const char* name;
        std::string path;
        std::vector<double> ms;
    };
    std::vector<Program> programs{{"ondulo", ONDULO_APP, {}},
                                  {"controls alone", CONTROLS_ALONE, {}},
                                  {"bare window", BARE_WINDOW, {}}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--ondulo" && i + 1 < argc)
            programs[0].path = argv[++i];
        else {
            std::fprintf(stderr, "Usage: startup_bench [--runs N] [--ondulo PATH]\n");
            return 2;
        }
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("ondulo-startup-" + std::to_string(::getpid()));
    for (std::size_t p = 0; p < programs.size(); ++p)
        std::filesystem::create_directories(folder / std::to_string(p));

    Watcher watcher;
    // Each once unmeasured: Ondulo writes its default files, the caches are warm.
    for (std::size_t p = 0; p < programs.size(); ++p)
        watcher.firstPaint(programs[p].path, folder / std::to_string(p));
    for (int run = 0; run < runs; ++run) {
        std::printf("run %2d:", run + 1);
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const auto ms = watcher.firstPaint(programs[p].path, folder / std::to_string(p));
            if (!ms) {
                std::fprintf(stderr, "\nstartup_bench: %s: no first paint within 20 s\n",
                             programs[p].name);
                return 1;
            }
            programs[p].ms.push_back(*ms);
            std::printf("  %s %6.1f ms", programs[p].name, *ms);
        }
        std::printf("\n");
    }
    std::filesystem::remove_all(folder);
    const Program& bare = programs.back();
    const double bareMedian = median(bare.ms);
    const double bareFastest = *std::min_element(bare.ms.begin(), bare.ms.end());
    std::printf("first paint, median (fastest) of %d alternated runs, and against the bare "
                "window:\n",
                runs);
    for (const Program& program : programs) {
        const double m = median(program.ms);
        const double fastest = *std::min_element(program.ms.begin(), program.ms.end());
        std::printf("  %-15s %6.1f ms (%6.1f)  %5.2f× (%5.2f×)\n", program.name, m, fastest,
                    m / bareMedian, fastest / bareFastest);
    }
    std::printf("goal: ondulo ≤ 1.20× the bare window\n");
    return 0;
}
