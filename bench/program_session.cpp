// The whole program as a painter meets it: the time from starting the
// program to its ready main window and the memory it holds at rest after
// start (each start a fresh process in a fresh profile); opening and saving a
// 4,000 x 4,000 document of 10 layers through the program's own file
// commands; and the latency of a stroke, from the pointer event to the
// repaint that shows its dab, at brush sizes 20 and 200 (median and 95th
// percentile).
//
// The benchmarks that need the running program run inside it, once its
// start-up has ended; the program then quits.
#include <benchmark/benchmark.h>

#include "bench/BenchMemory.h"
#include "tests/support/TestUserFolders.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "presets/BrushLib.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "shell/StartupSequence.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <vector>
#include <cstring>
#include <functional>

namespace {

const char* const StartChildFlag = "--corvenna-start-child";

QString ProgramFile()
{
    return QStringLiteral(CORVENNA_PROGRAM_DIR "/Corvenna");
}

// Started, running, and waiting for its user in the message loop.
bool ProgramReady()
{
    return MainForm != nullptr && SessionManager != nullptr && SessionManager->ApplicationState() == asRunning
           && QThread::currentThread()->loopLevel() == 1;
}

// Calls work once the program is ready.
void WhenReady(std::function<void()> work)
{
    auto* poll = new QTimer();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, work] {
        if (!ProgramReady())
            return;
        poll->stop();
        poll->deleteLater();
        work();
    });
    poll->start();
}

// The resident memory of this process in bytes.
int64_t ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Presses OK on the program's notes (the first CVD save tells about its
// compatibility option) while the benchmarks run.
void AcknowledgeNotes()
{
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* ok = modal->findChild<QPushButton*>(QStringLiteral("OKBtn")))
                ok->click();
    });
    poll->start(20);
}

// The program in a fresh profile of private user folders, with its own name
// as its whole command line; whenReady runs once it waits for its user.
int RunInFreshProfile(char* program, std::function<void()> whenReady)
{
    QTemporaryDir folders;
    if (!folders.isValid())
        return 2;
    IsolateUserFolders(folders);
    ChooseTestPlatform();
    int argc = 1;
    char* argv[] = {program, nullptr};
    TCVApplication application(argc, argv);
    WhenReady(std::move(whenReady));
    return RunProgram(ProgramFile());
}

// ---- start-up, in child processes

// The child: the program in a fresh profile; it says "ready" as soon as its
// main window waits for the user, then, after half a second at rest, its
// resident memory, and quits.
int RunStartChild(char* program)
{
    return RunInFreshProfile(program, [] {
        std::printf("ready\n");
        std::fflush(stdout);
        QTimer::singleShot(500, [] {
            std::printf("rss %lld\n", static_cast<long long>(ResidentBytes()));
            std::fflush(stdout);
            MainForm->close();
        });
    });
}

void BM_StartToReadyMainWindow(benchmark::State& state)
{
    double rss = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        const auto start = std::chrono::steady_clock::now();
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(StartChildFlag)});
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        const auto ready = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(ready - start).count());
        if (!output.contains("ready\n")) {
            state.SkipWithError("the program did not start");
            break;
        }
        child.waitForFinished(60000);
        output += child.readAllStandardOutput();
        const qsizetype at = output.indexOf("rss ");
        if (at >= 0) {
            rss += output.mid(at + 4).split('\n').first().toDouble();
            ++runs;
        }
    }
    if (runs > 0)
        state.counters["rss_at_rest_MiB"] = rss / double(runs) / (1024.0 * 1024.0);
}
BENCHMARK(BM_StartToReadyMainWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- in the running program

// A document window of the given size with layerCount bitmap layers, each
// filled with its own pattern.
TPaintForm* MakeDocument(int32_t width, int32_t height, int32_t layerCount)
{
    TPaintForm* window = CreateDocumentWindow(MainForm, MakeUntitledName(), width, false, QStringLiteral("Neu"),
                                              WhitePaperColor, 2, 72, height);
    if (window == nullptr)
        return nullptr;
    TCVDocumentContext* context = window->Context();
    while (GetLayerCount(context) < layerCount)
        AddBitmapLayer(context, GetDefaultLayerName(context), width, height, pfRGBA, 0, -1, 255, 0, bmBlend, false);
    for (int32_t i = 0; i < GetLayerCount(context); ++i)
        FillPattern(GetLayer(context, i)->Bitmap(), uint32_t(i * 37));
    return window;
}

// Closes the window as File > Close does (nothing is asked: it counts as saved).
void CloseDocument(TPaintForm* window)
{
    ClearDocumentModified(window);
    window->CloseDocument(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

constexpr int32_t kDocumentSide = 4000;
constexpr int32_t kDocumentLayers = 10;

void BM_SaveDocument4000x4000x10Layers(benchmark::State& state)
{
    QTemporaryDir folder;
    TPaintForm* window = MakeDocument(kDocumentSide, kDocumentSide, kDocumentLayers);
    if (window == nullptr) {
        state.SkipWithError("no document");
        return;
    }
    const QString file = folder.filePath(QStringLiteral("large.cvd"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool saved = ShellSeams.Files.SaveImageFile(window, file);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!saved) {
            state.SkipWithError("saving failed");
            break;
        }
    }
    state.counters["file_MiB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    CloseDocument(window);
}
BENCHMARK(BM_SaveDocument4000x4000x10Layers)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenDocument4000x4000x10Layers(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("large.cvd"));
    {
        TPaintForm* window = MakeDocument(kDocumentSide, kDocumentSide, kDocumentLayers);
        if (window == nullptr || !ShellSeams.Files.SaveImageFile(window, file)) {
            state.SkipWithError("no document to open");
            return;
        }
        CloseDocument(window);
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool opened = ShellSeams.Files.OpenImageFile(file);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        TPaintForm* window = GetActiveDocumentForm();
        if (!opened || window == nullptr || GetLayerCount(window->Context()) != kDocumentLayers) {
            state.SkipWithError("opening failed");
            break;
        }
        CloseDocument(window);
    }
}
BENCHMARK(BM_OpenDocument4000x4000x10Layers)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One pointer sample of a stroke: when its event was sent and the view
// point that only its dab (not an earlier one) covers.
struct TSample {
    std::chrono::steady_clock::time_point Sent;
    QPoint Target;
};

// Times every sample from its event to the first repaint of the view that
// covers its dab.
class TPaintWatcher : public QObject
{
public:
    std::deque<TSample> Waiting;
    std::vector<double> LatenciesMs;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || Waiting.empty())
            return false;
        const QRegion& painted = static_cast<QPaintEvent*>(event)->region();
        const auto now = std::chrono::steady_clock::now();
        for (auto it = Waiting.begin(); it != Waiting.end();) {
            if (painted.contains(it->Target)) {
                LatenciesMs.push_back(std::chrono::duration<double, std::milli>(now - it->Sent).count());
                it = Waiting.erase(it);
            } else {
                ++it;
            }
        }
        return false;
    }
};

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[at];
}

// The latency of a stroke as the painter sees it: the pointer moves at a
// tablet's report rate (a sample every 5 ms, 3 pixels apart, in strokes of
// 200 samples), and every sample is timed from the moment its event is sent
// until the view repaints the place that only that sample's dab covers.
// With "dab_every_sample" the brush's spacing is narrowed so that every
// sample lays a dab (the time through the engine); otherwise the factory
// spacing stands and only the samples that lay a dab are shown by a repaint
// of a dab of their own (a size-200 dab lands about every 16 samples), so
// the figure includes the wait for the next dab. The view refresh is
// throttled to one per 6.6 ms while a stroke goes on. Reports the median and
// 95th percentile of all samples shown within 2 s.
void BM_StrokeInputToScreen(benchmark::State& state)
{
    const int32_t size = int32_t(state.range(0));
    const bool everySample = state.range(1) != 0;
    constexpr int32_t kStep = 3;
    constexpr int kSamplesPerStroke = 200;
    TPaintForm* window = MakeDocument(1600, 1200, 1);
    TCVBrushSettings* brush = BrushLibrary != nullptr ? BrushLibrary->CurrentBrush() : nullptr;
    if (window == nullptr || BrushPaletteFrame == nullptr || brush == nullptr) {
        state.SkipWithError("no document or brushes palette");
        return;
    }
    BrushPaletteFrame->SetBrushSize(size, true);
    const uint8_t spacing = brush->Spacing;
    const uint8_t minSpacing = brush->MinSpacing;
    if (everySample) {
        // Dabs at most 1.9 pixels apart (spacing percent x size x 0.005).
        brush->Spacing = uint8_t(std::clamp(380 / size, 1, 255));
        brush->MinSpacing = brush->Spacing;
        BrushLibrary->ApplyBrush(0);
    }
    TFGERotableImageViewer* view = window->FGE();
    if (!QTest::qWaitForWindowExposed(view)) {
        state.SkipWithError("the view is not on screen");
        return;
    }
    // At 100 % every image pixel is a view pixel, so a dab 3 pixels on shows
    // in view pixels no earlier dab covered.
    view->SetScale(1.0f);
    QCoreApplication::processEvents();
    TPaintWatcher watcher;
    view->installEventFilter(&watcher);
    const double ratio = view->DevicePixelRatio();
    auto at = [view, ratio](int32_t x, int32_t y) {
        const QPoint control = view->ImageToControl(QPoint(x, y));
        return QPoint(int32_t(control.x() / ratio), int32_t(control.y() / ratio));
    };
    auto settle = [] {
        QElapsedTimer waited;
        waited.start();
        while ((PaintCore->PointsHolder->Points->Count() > 0 || SessionManager->ToolOperationBusy())
               && waited.elapsed() < 10000)
            QTest::qWait(1);
    };
    // The strokes run along rows of the visible part of the picture.
    const QPoint topLeft = view->ControlToImage(QPoint(int32_t(ratio * 4), int32_t(ratio * 4)));
    const QPoint bottomRight =
        view->ControlToImage(QPoint(int32_t(ratio * (view->width() - 4)), int32_t(ratio * (view->height() - 4))));
    const int32_t half = size / 2;
    const int32_t firstX = std::max(0, topLeft.x()) + half + 2;
    const int32_t lastX = std::min(1600, bottomRight.x()) - half - 2;
    const int32_t firstY = std::max(0, topLeft.y()) + half + 2;
    const int32_t lastY = std::min(1200, bottomRight.y()) - half - 2;
    if (lastX - firstX < kStep * 10 || lastY < firstY) {
        state.SkipWithError("the view is too small for the brush");
        return;
    }
    int32_t y = firstY;
    int64_t unseen = 0;
    for (auto _ : state) {
        watcher.Waiting.clear();
        int32_t x = firstX;
        QTest::mouseMove(view, at(x, y));
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(x, y));
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < kSamplesPerStroke; ++i) {
            while (std::chrono::steady_clock::now() < next)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            next += std::chrono::milliseconds(5);
            x += kStep;
            if (x > lastX) {
                // Back along the next row: stay within the visible picture.
                QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(x - kStep, y));
                settle();
                x = firstX;
                y = y + 40 > lastY ? firstY : y + 40;
                QTest::mouseMove(view, at(x, y));
                QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(x, y));
                next = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
                continue;
            }
            // The leading edge of this sample's dab: earlier dabs end at
            // least a pixel to its left.
            watcher.Waiting.push_back({std::chrono::steady_clock::now(), at(x + half - 2, y)});
            QTest::mouseMove(view, at(x, y));
        }
        const auto end = std::chrono::steady_clock::now();
        while (!watcher.Waiting.empty() && std::chrono::steady_clock::now() - end < std::chrono::seconds(2))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(x, y));
        settle();
        unseen += int64_t(watcher.Waiting.size());
        y = y + 40 > lastY ? firstY : y + 40;
        state.SetIterationTime(Percentile(watcher.LatenciesMs, 0.5) / 1000.0);
    }
    view->removeEventFilter(&watcher);
    state.counters["median_ms"] = Percentile(watcher.LatenciesMs, 0.5);
    state.counters["p95_ms"] = Percentile(watcher.LatenciesMs, 0.95);
    state.counters["samples_shown"] = double(watcher.LatenciesMs.size());
    state.counters["samples_never_shown"] = double(unseen);
    if (everySample) {
        brush->Spacing = spacing;
        brush->MinSpacing = minSpacing;
        BrushLibrary->ApplyBrush(0);
    }
    CloseDocument(window);
}
BENCHMARK(BM_StrokeInputToScreen)
    ->ArgsProduct({{20, 200}, {1, 0}})
    ->ArgNames({"brush_size", "dab_every_sample"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], StartChildFlag) == 0)
            return RunStartChild(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    return RunInFreshProfile(argv[0], [] {
        AcknowledgeNotes();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        MainForm->close();
    });
}
