// Launch to the first painted window, as whole processes measured from outside: this program starts
// itself as a child that is either Pelion's own start-up opening a document of n examinations, or a bare
// Qt window of the same size, and the child writes one byte to a pipe once its first frame with a graph
// (or the bare window) has been painted. Both are run in turn in the same benchmark so that their ratio
// comes from one run under the same load. Children run offscreen with their own home folder.
// Run: bench_Launch [--benchmark_filter=...]; for profiling one launch, `bench_Launch --write N FILE` writes
// a document of N examinations and `bench_Launch --child FILE` opens it as the benchmark's child does.
#include "app/MainInterface.h"
#include "bench/support/BenchHome.h"
#include "bench/support/BenchPatients.h"
#include "frameworks/loomwork/LoomworkGraphView.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/SystemFonts.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kReadyFd = 3;
std::string g_self;

// Tells the parent once the frame in which `watched` matched has been painted.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(bool graphsOnly) : m_graphsOnly(graphsOnly) {}
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint &&
            (!m_graphsOnly || qobject_cast<LoomworkGraphView*>(object))) {
            m_seen = true;
            // Queued: runs once the whole frame is painted and flushed.
            QTimer::singleShot(0, [] {
                const char byte = 1;
                if (::write(kReadyFd, &byte, 1) != 1)
                    std::_Exit(2);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool m_graphsOnly;
    bool m_seen = false;
};

int childMain(int argc, char** argv, const QString& file)
{
    // As the application main does.
    if (!file.isEmpty())
        SystemFonts::loadBeforeApplication();
    QApplication app(argc, argv);
    if (file.isEmpty()) {
        FirstPaint watcher(false);
        app.installEventFilter(&watcher);
        QWidget window;
        window.resize(960, 680);
        window.show();
        return QApplication::exec();
    }
    FirstPaint watcher(true);
    app.installEventFilter(&watcher);
    ApplicationLaunch launch(pelionApplicationDescription());
    launch.loadMainInterface();
    launch.openStartupDocuments({file});
    return QApplication::exec();
}

// Seconds from starting the child to its byte; negative when it failed.
double launchOnce(const std::vector<std::string>& arguments)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1.0;
    // Both ends above the child's descriptor 3 and closed on exec; only the dup2 copy reaches the child.
    int fds[2];
    for (int i = 0; i < 2; ++i) {
        fds[i] = ::fcntl(pipeFds[i], F_DUPFD_CLOEXEC, 10);
        ::close(pipeFds[i]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kReadyFd);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, g_self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char byte = 0;
    const bool ready = spawned == 0 && ::read(fds[0], &byte, 1) == 1;
    const auto end = std::chrono::steady_clock::now();
    ::close(fds[0]);
    int status = 0;
    if (spawned == 0)
        ::waitpid(pid, &status, 0);
    if (!ready || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return std::chrono::duration<double>(end - start).count();
}

QTemporaryDir* g_home = nullptr;

void BM_LaunchToFirstPaint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const QString file = g_home->filePath(QStringLiteral("patient-%1.pelion").arg(n));
    if (!QFile::exists(file) && !bench_patients::writePatientFile(file, n)) {
        state.SkipWithError("cannot write the document");
        return;
    }
    const std::vector<std::string> pelion{g_self, "--child", file.toStdString()};
    const std::vector<std::string> bare{g_self, "--child"};
    double pelionTotal = 0.0;
    double bareTotal = 0.0;
    for (auto _ : state) {
        const double b = launchOnce(bare);
        const double p = launchOnce(pelion);
        if (b < 0 || p < 0) {
            state.SkipWithError("a child failed");
            return;
        }
        bareTotal += b;
        pelionTotal += p;
        state.SetIterationTime(p);
    }
    const double count = static_cast<double>(state.iterations());
    state.counters["exams"] = n;
    state.counters["pelion_ms"] = 1000.0 * pelionTotal / count;
    state.counters["bare_ms"] = 1000.0 * bareTotal / count;
    state.counters["ratio"] = pelionTotal / bareTotal;
}
BENCHMARK(BM_LaunchToFirstPaint)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--write")
        return bench_patients::writePatientFile(QString::fromLocal8Bit(argv[3]), std::atoi(argv[2])) ? 0 : 1;
    if (argc >= 2 && std::string(argv[1]) == "--child")
        return childMain(argc, argv, argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString());

    g_self = "/proc/self/exe";
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0)
        g_self.assign(path, static_cast<std::size_t>(length));
    QTemporaryDir home;
    g_home = &home;
    // The children never see the user's settings, recent documents or display.
    bench_support::useHomeIn(home.path().toLocal8Bit());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
