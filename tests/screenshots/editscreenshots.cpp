// Renders the editing screen in its states (no result, loading, result with feedback,
// photo shown again, alerts, toast, rating card, prompt) on a phone window (390 × 844)
// and a tablet window (820 × 1180), through the test harness with its fixture picture,
// and writes PNGs for a person to look at.
//   lumivex_editscreenshots [--out DIR] [state ...]
#include "screenshotsupport.h"
#include "support/imageeditharness.h"
#include "support/screenview.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>
#include <functional>

namespace {

using Screenshots::settle;

// Checks `condition`, calling settle(10) between checks, until it holds or 10 seconds pass.
// Returning false lets a state that never comes fail its render instead of hanging the run.
bool waitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        settle(10);
    }
    return true;
}

// Completes the job only after the harness has counted a status request, so the job exists when it
// is completed. It then waits until the view has stopped loading and holds a generated image.
bool showResult(ImageEditHarness& harness)
{
    harness.generateWithStyle(0);
    if (!waitFor([&] { return harness.statusRequestCount() > 0; }))
        return false;
    harness.completeJob();
    return waitFor([&] { return !harness.editView()->isLoading() && harness.editView()->generatedImage(); });
}

// A named screen state. `name` is matched against the command line and goes into the file name;
// `apply` returns false when the harness could not be brought into the state.
struct State {
    const char* name;
    std::function<bool(ImageEditHarness&)> apply;
};

// The entries are rendered in this order. The styles are taken by index, so the fixture's style
// list needs at least three entries (index 2 is used below).
const State states[] = {
    {"no_result", [](ImageEditHarness&) { return true; }},
    {"loading",
     [](ImageEditHarness& h) {
         // The second style is selected and no job is completed, so the screen is captured while
         // it is still loading.
         h.editView()->selectFilter(h.editView()->filterOptions().at(1));
         return true;
     }},
    {"result_feedback", showResult},
    {"result_original",
     [](ImageEditHarness& h) {
         if (!showResult(h))
             return false;
         h.editView()->toggleOriginalImage();
         return true;
     }},
    {"toast",
     [](ImageEditHarness& h) {
         if (!showResult(h))
             return false;
         h.editView()->likeResult();
         return true;
     }},
    {"alert",
     [](ImageEditHarness& h) {
         h.generateWithStyle(0);
         if (!waitFor([&] { return h.statusRequestCount() > 0; }))
             return false;
         // The job is failed with this message, and then the view is waited on until it raises its
         // alert.
         h.failJob(QStringLiteral("No face was found in the photo. Please try another one."));
         return waitFor([&] { return h.editView()->showAlert(); });
     }},
    {"creation_issue",
     [](ImageEditHarness& h) {
         // The remote flag is set before a style is chosen. The view's own check is the result, so
         // the state counts as failed if the issue view is not wanted.
         h.setRemoteFlag(QStringLiteral("show_creation_issue_view"), true);
         h.editView()->selectFilter(h.editView()->filterOptions().at(0));
         return h.editView()->shouldShowCreationIssueView();
     }},
    {"rating",
     [](ImageEditHarness& h) {
         if (!showResult(h))
             return false;
         h.editView()->setShowingRatingView(true);
         return true;
     }},
    {"prompt_over_loading",
     [](ImageEditHarness& h) {
         // The third style starts loading, and the notification prompt is put over it.
         h.editView()->selectFilter(h.editView()->filterOptions().at(2));
         h.editView()->setShouldShowEnableNotificationPopup(true);
         return true;
     }},
};

// Each call makes a fresh harness and screen, so no state carries over from one render to the
// next. For state "alert" the file is editscreen_alert_<kind name>.png in `out`.
bool render(const State& state, const Screenshots::WindowKind& kind, const QDir& out)
{
    Screenshots::applyWindowKind(kind);
    ImageEditHarness harness;
    ScreenView screen("ImageEditView", {{QStringLiteral("view"), QVariant::fromValue(harness.view())}},
                      kind.size);
    if (!screen.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(screen.errors()));
        return false;
    }
    QQuickView& window = screen.window();
    if (!state.apply(harness)) {
        std::fprintf(stderr, "state %s could not be reached\n", state.name);
        return false;
    }
    // Gives the screen time to settle after the state is applied and before the window is saved.
    settle(600);
    return Screenshots::saveWindow(
        window,
        out.filePath(
            QStringLiteral("editscreen_%1_%2.png").arg(QLatin1String(state.name), QLatin1String(kind.name))));
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const std::optional<QDir> out =
        Screenshots::start(parser, QStringLiteral(LUMIVEX_SCREENSHOTS_DIR), QStringLiteral("state"));
    // A missing output folder ends the program with 1 before anything is rendered.
    if (!out)
        return 1;
    const QStringList wanted = parser.positionalArguments();
    int failures = 0;
    // With no positional arguments every state is rendered; otherwise only the named ones are, and
    // names that match no state render nothing. Each chosen state is drawn in every window kind,
    // and any failure makes the exit code 1.
    for (const State& state : states) {
        if (!wanted.isEmpty() && !wanted.contains(QLatin1String(state.name)))
            continue;
        for (const Screenshots::WindowKind& kind : Screenshots::windowKinds)
            failures += render(state, kind, *out) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
