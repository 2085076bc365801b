// The Qt window, in process on Qt's offscreen platform: geometry, kinds and texts of the widgets,
// the keyboard, moving by a label, label drawing, the message boxes, whole runs through clicks,
// the folder dialog, closing during a sync, names that are not UTF-8, and posted work.
#include "app/report/end_texts.h"
#include "app/report/refusal_texts.h"
#include "app/window/commands.h"
#include "app/window/main_window.h"
#include "app/window/sync_job.h"
#include "app/window/window_front_end.h"
#include "controls/control_properties.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "settings/run_choices.h"
#include "settings/settings.h"
#include "tests/support/hold.h"
#include "tests/support/scratch.h"
#include "tests/support/tree.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/qt_widgets.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace brenvale {
namespace {

using namespace main_window;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Answers each modal dialog of type D that opens while it lives, from inside the dialog's own loop.
template <class D> class ModalAnswerer {
  public:
    // A 10 ms timer polls for the active modal widget. Its timeouts are delivered inside the
    // dialog's own nested event loop, so the answer runs while the exec call that opened the
    // dialog is still blocked.
    explicit ModalAnswerer(std::function<void(D&)> answer) : answer_(std::move(answer)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            // The dynamic cast ignores modal widgets of any other type, so two answerers for
            // different dialog types can live at once.
            auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
            // Each dialog is answered once. It is skipped while it is still hidden, and skipped
            // again on later polls while it is closing.
            if (dialog && dialog->isVisible() && dialog != last_.data()) {
                last_ = dialog;
                ++answered_;
                answer_(*dialog);
            }
        });
        poll_.start(10);
    }
    // Tests wait on this count, or assert it once the blocking call that showed the dialog has
    // returned.
    int Answered() const { return answered_; }

  private:
    std::function<void(D&)> answer_;
    QTimer poll_;
    QPointer<D> last_; // null once that dialog is gone: the next may be made at the same address
    int answered_ = 0;
};

// A plain counter reached through a free function, because the move observer hook takes a
// function, not an object. Each test that uses it resets it first.
std::atomic<int> g_moves{0};
void CountMove() { ++g_moves; }

// Rows of a widget's picture that hold text (dark pixels), as [first, last] bands.
std::vector<std::pair<int, int>> TextBands(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool dark = false;
        for (int x = 0; x < image.width() && !dark; ++x)
            dark = qGray(image.pixel(x, y)) < 110;
        if (!dark)
            continue;
        // Extends the current band only when the previous row was also dark; any gap starts a new
        // band.
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
    }
    return bands;
}

class QtWindowTest : public testing::Test {
  protected:
    // Every test starts with a freshly loaded main window over a scratch run directory and a
    // remote tree of three files, two of them under non-ASCII names.
    void SetUp() override {
        SetRunDirectoryForTesting(scratch.path());
        testing_support::BuildTree(remote, {{"a", "a"}, {"sub/b", "bb"}, {"数据/乗", "ccc"}});
        toolkit = CreateWindowToolkit();
        LoadWindow(MainWindowDefinition(WindowHandlers()), *toolkit);
        // The window is found by its object name among the visible top-level widgets.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "BrenvaleMainWindow" && widget->isVisible())
                main = widget;
        ASSERT_NE(main, nullptr);
        // The window is made active and the test waits for it, so key clicks and focus checks
        // reach it.
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
    // Sync workers are waited for before the file hook and the move observer are cleared and
    // before the toolkit is destroyed, so no worker still running meets a cleared hook or a window
    // that is gone.
    void TearDown() override {
        EXPECT_TRUE(WaitForSyncWorkers(seconds(60)));
        platform::SetFileOperationHook(nullptr, nullptr);
        qt::SetWindowMoveObserverForTesting(nullptr);
        toolkit.reset();
        SetRunDirectoryForTesting("");
    }

    // dynamic_cast: the program's own widgets have no meta-object of their own for qobject_cast.
    template <class W = QWidget> W* Item(std::uint32_t control) {
        // Widgets are found by their object name, which is the control's number in decimal.
        // Focused() reads the number back the same way.
        return dynamic_cast<W*>(main->findChild<QWidget*>(QString::number(control)));
    }
    // Tries the control as a label, then as a button, and finally as an edit box.
    std::string TextOf(std::uint32_t control) {
        if (auto* label = Item<qt::LabelWidget>(control))
            return label->DisplayText().toStdString();
        if (auto* button = Item<QPushButton>(control))
            return button->text().toStdString();
        return Item<QLineEdit>(control)->text().toStdString();
    }
    // Sets the text directly, with no key events, so no typing handlers fire.
    void Type(std::uint32_t box, const std::string& text) {
        Item<QLineEdit>(box)->setText(QString::fromStdString(text));
    }
    // Sends the click straight to the widget, so it arrives even while a modal dialog is open.
    void Click(std::uint32_t button) { QTest::mouseClick(Item(button), Qt::LeftButton); }
    // As a user's click arrives: through the window, where a modal dialog blocks it.
    void ClickThroughTheWindowSystem(std::uint32_t control) {
        // Clicks at the control's centre in the window's coordinates through the window handle.
        // Qt's modal blocking applies to this path, unlike Click.
        QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, Item(control)->geometry().center());
    }
    // Keeps the event loop running while it waits, so posted work and timers still run; gives up
    // after 30 seconds unless told otherwise.
    bool WaitFor(const std::function<bool()>& done, milliseconds limit = milliseconds(30000)) {
        return QTest::qWaitFor(done, static_cast<int>(limit.count()));
    }
    std::uint32_t Focused() {
        // Returns 0 when nothing has the focus, or when the focused widget's name is not a number,
        // which is what the window itself gives.
        const QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toUInt() : 0;
    }

    // Declared first, so the remote and local paths below, which are built from it, are
    // initialised after it.
    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote";
    const std::string local = scratch / "local";
    std::unique_ptr<Toolkit> toolkit;
    QWidget* main = nullptr;
};

// Checks the window frame and then every control against the definition's rectangle, font, initial
// text and kind-specific state.
TEST_F(QtWindowTest, FrameControlsAndTextsAreAsDefined) {
    const WindowDefinition definition = MainWindowDefinition({});
    EXPECT_EQ(main->windowTitle(), "Brenvale");
    EXPECT_EQ(main->size(), QSize(definition.client_width, definition.client_height));
    EXPECT_EQ(main->minimumSize(), main->maximumSize()) << "not resizable";
    const Qt::WindowFlags flags = main->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ((flags & Qt::WindowType_Mask), Qt::Window) << "a normal window, not a tool window";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The frame's top-left corner centres a 405 by 275 frame on the primary screen.
    EXPECT_EQ(main->frameGeometry().topLeft(),
              QPoint(screen.x() + (screen.width() - 405) / 2, screen.y() + (screen.height() - 275) / 2));
    EXPECT_TRUE(main->windowIcon().availableSizes().contains(QSize(24, 24)));
    // The window's background uses the button colour.
    EXPECT_EQ(main->palette().color(QPalette::Window), main->palette().color(QPalette::Button));
    EXPECT_EQ(QApplication::focusWidget(), main) << "no control has the focus at first";

    for (const ControlDefinition& control : definition.controls) {
        QWidget* widget = Item(control.number);
        if (control.kind == ControlKind::kTimer) {
            EXPECT_EQ(widget, nullptr) << "the timer is no widget";
            continue;
        }
        ASSERT_NE(widget, nullptr) << control.name;
        EXPECT_EQ(widget->geometry(), QRect(control.left, control.top, control.width, control.height))
            << control.name;
        EXPECT_TRUE(widget->isVisible() && widget->isEnabled()) << control.name;
        EXPECT_EQ(widget->font(), qt::WindowFont(definition)) << control.name;
        // A control with no initial text is expected to show an empty one.
        const std::string initial = control.initial_text ? control.initial_text : "";
        switch (control.kind) {
        case ControlKind::kLabel:
            EXPECT_EQ(TextOf(control.number), initial) << control.name;
            // Of the labels, only the status label and the file name label wrap.
            EXPECT_EQ(static_cast<qt::LabelWidget*>(widget)->WordWrap(),
                      control.number == kStatusLabel || control.number == kFileNameLabel)
                << control.name;
            EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << control.name;
            break;
        case ControlKind::kEditBox: {
            auto* edit = static_cast<QLineEdit*>(widget);
            EXPECT_TRUE(edit->text().isEmpty() && edit->hasFrame() && !edit->isReadOnly()) << control.name;
            EXPECT_EQ(edit->echoMode(), QLineEdit::Normal) << control.name;
            EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white)) << control.name;
            break;
        }
        case ControlKind::kButton: {
            auto* button = static_cast<QPushButton*>(widget);
            EXPECT_EQ(TextOf(control.number), initial) << control.name;
            // Neither default nor auto-default, so Enter in the window presses no button; the
            // keyboard test relies on this.
            EXPECT_FALSE(button->isDefault() || button->autoDefault())
                << control.name << " is no default button";
            break;
        }
        case ControlKind::kProgressBar: {
            auto* bar = static_cast<QProgressBar*>(widget);
            EXPECT_EQ(bar->orientation(), Qt::Horizontal) << control.name;
            EXPECT_EQ(bar->minimum(), 0) << control.name;
            EXPECT_EQ(bar->maximum(), 100) << control.name;
            EXPECT_EQ(bar->value(), 0) << control.name;
            EXPECT_FALSE(bar->isTextVisible()) << control.name;
            EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << control.name;
            break;
        }
        case ControlKind::kTimer:
            break;
        }
    }
    // The property interface reports the same maximum of 100 that the bar widget has.
    EXPECT_EQ(GetControlInteger(MainWindowControl(kFileBar), kBarMaximum), 100);
}

// Tab and Shift+Tab move through the focusable controls in a fixed cycle and skip hidden ones.
// Escape, Return and Enter do nothing; Space presses the start button.
TEST_F(QtWindowTest, TabGoesRoundEscAndEnterDoNothing) {
    QTest::keyClick(main, Qt::Key_Tab);
    EXPECT_EQ(Focused(), kStartButton) << "the first Tab goes to 按钮1";
    const std::uint32_t cycle[] = {kRemoteBox,   kLocalBox,    kBrowseRemote,
                                   kBrowseLocal, kStartButton, kRemoteBox};
    for (std::uint32_t expected : cycle) {
        // Sent to whatever has the focus now, as a real key press would be.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(Focused(), expected);
    }
    Item(kStartButton)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), kBrowseLocal) << "Shift+Tab from 按钮1";
    // The hidden button is shown again afterwards, so the rest of the test sees the full window.
    Item(kBrowseRemote)->hide();
    Item(kLocalBox)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Focused(), kBrowseLocal) << "a hidden control is skipped";
    Item(kBrowseRemote)->show();

    // Accepts any message box that opens, so a key that wrongly pressed a button would show up in
    // the count instead of blocking the test.
    ModalAnswerer<QMessageBox> boxes([](QMessageBox& box) { box.accept(); });
    for (std::uint32_t control : {kRemoteBox, kStartButton, kBrowseLocal}) {
        Item(control)->setFocus();
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(Item(control), key);
    }
    // Escape on the window itself must not close it either.
    QTest::keyClick(main, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(boxes.Answered(), 0) << "Enter pressed no button";
    EXPECT_EQ(TextOf(kStartButton), "开始对比");
    // Both boxes are empty here, so pressing the button makes the start refuse and show one
    // message box.
    QTest::keyClick(Item(kStartButton), Qt::Key_Space);
    EXPECT_TRUE(WaitFor([&] { return boxes.Answered() == 1; }, milliseconds(5000)))
        << "Space on 按钮1 presses it (and the empty path is refused)";
}

// The window moves on a left press over its background, a label or a bar, but not over an edit
// box, which keeps the press and takes the focus. A right press moves nothing.
TEST_F(QtWindowTest, PressingTheBackgroundALabelOrABarMovesTheWindowButNotAnEditBox) {
    // The counter is global, so a count left by an earlier test is cleared first.
    g_moves = 0;
    qt::SetWindowMoveObserverForTesting(CountMove);
    QTest::mousePress(main, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(main, Qt::LeftButton, {}, QPoint(5, 5));
    for (std::uint32_t control : {kStatusLabel, kOverallBar, kRemoteBox}) {
        QTest::mousePress(Item(control), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(Item(control), Qt::LeftButton, {}, QPoint(5, 5));
    }
    QTest::mousePress(Item(kStatusLabel), Qt::RightButton, {}, QPoint(5, 5));
    // Three moves: the background, the status label and the overall bar. The edit box press and
    // the right press add none.
    EXPECT_EQ(g_moves.load(), 3);
    EXPECT_EQ(Focused(), kRemoteBox) << "the edit box took the press itself";
}

// The same long, space-separated text goes into a wrapping label and a one-line label, and the
// dark-row bands of each picture show how it was laid out.
TEST_F(QtWindowTest, OnlyTheWrappingLabelsBreakLongTexts) {
    const std::string words = "这是 一段 很长 的 状态 文字 它 比 标签 宽 得 多 所以 要 换行 显示 才 能 看 全";
    for (std::uint32_t label : {kStatusLabel, kCountLabel})
        SetControlProperty(MainWindowControl(label), kLabelCaption, words);
    // Two lines in the wrapping label, the first starting within 4 rows of its top, so the text is
    // aligned to the top.
    const auto wrapped = TextBands(Item(kStatusLabel));
    ASSERT_EQ(wrapped.size(), 2u) << "two lines in 标签7";
    EXPECT_LE(wrapped.front().first, 4) << "the first line at the top";
    const auto single = TextBands(Item(kCountLabel));
    ASSERT_EQ(single.size(), 1u) << "one line in 标签5, cut off";
    // The one-line label's text is centred: the middle of its band lies within 3 rows of half the
    // label's height.
    const int middle = (single.front().first + single.front().second) / 2;
    EXPECT_NEAR(middle, Item(kCountLabel)->height() / 2, 3) << "centred vertically";
    SetControlProperty(MainWindowControl(kStatusLabel), kLabelCaption, "");
    // An empty caption draws no text rows at all.
    EXPECT_TRUE(TextBands(Item(kStatusLabel)).empty());
}

TEST_F(QtWindowTest, AnEmptyBarRangeShowsAnEmptyBarNotABusyOne) {
    // Sets the bar's maximum to 0 through the property interface.
    SetControlProperty(MainWindowControl(kOverallBar), kBarMaximum, 0);
    auto* bar = Item<QProgressBar>(kOverallBar);
    EXPECT_LT(bar->minimum(), bar->maximum()) << "Qt animates a bar whose range is empty";
    EXPECT_EQ(bar->value(), 0);
    // The property still reports the 0 it was given, while the widget keeps a non-empty range.
    EXPECT_EQ(GetControlInteger(MainWindowControl(kOverallBar), kBarMaximum), 0);
}

// Each bad pair gets exactly one critical box with the expected text, an informational title and a
// single OK button, and the start button keeps its start caption.
TEST_F(QtWindowTest, EmptyAndOverlappingPathsShowTheirMessages) {
    struct Case {
        std::string remote, local, message;
    } const cases[] = {
        {"", "", "远程目录不能为空！"},
        {remote, "", "本地目录不能为空！"},
        {remote, remote + "/sub", OverlapText()},
    };
    for (const Case& c : cases) {
        Type(kRemoteBox, c.remote);
        Type(kLocalBox, c.local);
        QString text, title, button_text;
        bool stop_icon = false, one_ok_button = false, application_modal = false;
        // Records everything about the box before clicking its OK button, so the checks run after
        // the box has gone.
        ModalAnswerer<QMessageBox> answerer([&](QMessageBox& box) {
            text = box.text();
            title = box.windowTitle();
            button_text = box.button(QMessageBox::Ok)->text();
            stop_icon = box.icon() == QMessageBox::Critical;
            one_ok_button = box.buttons().size() == 1 && box.standardButtons() == QMessageBox::Ok;
            application_modal = box.windowModality() == Qt::ApplicationModal;
            box.button(QMessageBox::Ok)->click();
        });
        Click(kStartButton);
        // Empty boxes are told by the click; overlap by the run, whose refusal the watcher shows.
        EXPECT_TRUE(WaitFor([&] { return answerer.Answered() == 1; }));
        // Checked again after the wait, to catch a second box.
        EXPECT_EQ(answerer.Answered(), 1);
        EXPECT_EQ(text.toStdString(), c.message);
        EXPECT_EQ(title.toStdString(), "信息：");
        EXPECT_TRUE(stop_icon && one_ok_button && application_modal);
        EXPECT_EQ(button_text.toStdString(), "确定") << "Qt's own button in the window's language";
        EXPECT_EQ(TextOf(kStartButton), "开始对比");
    }
}

// A run started by a click copies the tree. The start caption returns within about a second of the
// completion text, the bars go back to empty, and the percentage labels stay at 100%.
TEST_F(QtWindowTest, ARunThroughClicksEndsIdleAndStartsAgain) {
    Type(kRemoteBox, remote);
    Type(kLocalBox, local);
    Click(kStartButton);
    // The caption changes to the stop text as soon as the button is clicked.
    EXPECT_EQ(TextOf(kStartButton), "停止对比");
    ASSERT_TRUE(WaitFor([&] { return TextOf(kStatusLabel) == CompletionText(); }));
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return TextOf(kStartButton) == "开始对比"; }, milliseconds(3000)));
    EXPECT_LT(std::chrono::steady_clock::now() - ended, milliseconds(2000)) << "idle within about a second";
    // Both bars are empty again, while the labels still show the finished percentages.
    EXPECT_EQ(Item<QProgressBar>(kOverallBar)->value(), 0);
    EXPECT_EQ(Item<QProgressBar>(kFileBar)->value(), 0);
    EXPECT_EQ(TextOf(kCountLabel), "100%");
    EXPECT_EQ(TextOf(kFilePercentLabel), "100%");
    EXPECT_EQ(TextOf(kFileNameLabel), "");
    // After the run, the local tree matches the remote one.
    EXPECT_EQ(testing_support::TakeSnapshot(local), testing_support::TakeSnapshot(remote));

    // Start again and stop at once: the caption comes back at once, the run still ends, showing its
    // end text once it had begun, else nothing (the old end text stays).
    Click(kStartButton);
    // Right after the restart, the previous run's end must not be reported as this run's.
    EXPECT_FALSE(SyncJobEnded()) << "the old end cannot pass for the new run's";
    // The second click stops the run; the caption goes back to the start text at once.
    Click(kStartButton);
    EXPECT_EQ(TextOf(kStartButton), "开始对比");
    // If the stopped run had begun, its own end text shows; otherwise the completion text from the
    // first run stays.
    EXPECT_TRUE(WaitFor([&] {
        return SyncJobEnded() &&
               TextOf(kStatusLabel) == (SyncJobEnded()->began ? EndText(*SyncJobEnded()) : CompletionText());
    }));
}

// With "自动同步" set the window runs by itself: its first run as it opens, the next one once the
// minutes have passed (a clock the test moves on), the status line telling when.
TEST_F(QtWindowTest, WithTheRepeatKeyTheWindowRunsByItself) {
    // The stored folders and the repeat key make the newly loaded window start a run as it opens,
    // with no click.
    WriteSetting(RemoteDirectoryKey(), remote);
    WriteSetting(LocalDirectoryKey(), local);
    WriteSetting(RepeatKey(), "1");
    // A millisecond offset added to the real clock, held in a shared pointer so the schedule's
    // copy of the lambda reads the value the test stores later, on whatever thread asks.
    const auto skipped = std::make_shared<std::atomic<std::int64_t>>(0);
    auto runs = std::make_shared<WindowRuns>();
    runs->repeat = RepeatSchedule(
        [skipped] { return std::chrono::system_clock::now() + std::chrono::milliseconds(skipped->load()); });
    // The first window is destroyed before a new one is loaded with these runs, and the new window
    // is found again by its name.
    toolkit.reset();
    toolkit = CreateWindowToolkit();
    LoadWindow(MainWindowDefinition(WindowHandlers(runs)), *toolkit);
    main = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "BrenvaleMainWindow" && widget->isVisible())
            main = widget;
    ASSERT_NE(main, nullptr);
    const std::string next = CompletionText() + " 下次同步 ";
    // Checks that the status text starts with the completion text and the next-run prefix, meaning
    // the first automatic run has finished.
    ASSERT_TRUE(WaitFor([&] { return TextOf(kStatusLabel).rfind(next, 0) == 0; })) << TextOf(kStatusLabel);
    EXPECT_EQ(TextOf(kStartButton), "开始对比");
    EXPECT_EQ(testing_support::TakeSnapshot(local), testing_support::TakeSnapshot(remote));

    testing_support::BuildTree(remote, {{"new", "n"}});
    // Moves the test's clock 61 seconds on, so the next scheduled run falls due and copies the new
    // file.
    skipped->store(61 * 1000);
    EXPECT_TRUE(WaitFor([&] {
        return testing_support::ReadFile(local + platform::kSeparator + "new") == "n" &&
               TextOf(kStatusLabel).rfind(next, 0) == 0;
    }));
}

TEST_F(QtWindowTest, ClosingDuringASyncClosesAtOnceAndEndsTheLoop) {
    static testing_support::WorkerHold hold; // outlives a worker the test could not wait for
    // Holding the workers through the file-operation hook keeps the run busy at its first file
    // operation, so the window closes while the sync is still running.
    hold.Hold();
    platform::SetFileOperationHook(testing_support::HoldWorkers, &hold);
    Type(kRemoteBox, remote);
    Type(kLocalBox, local);
    Click(kStartButton);
    // Closes the window 100 ms into the loop below, from inside that loop.
    QTimer::singleShot(100, main, [this] { main->close(); });
    const auto before = std::chrono::steady_clock::now();
    // Returns once the window has closed, within 5 seconds, even though the run is still held.
    toolkit->RunMessageLoop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, seconds(5)) << "the loop ends with the window";
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(TextOf(kStartButton), "停止对比") << "no question, the window just closed";
    // The jobs are abandoned before the hold is released, so the released worker ends without
    // reporting to the window that has gone; the test then waits for it.
    AbandonSyncJobs();
    hold.Release();
    EXPECT_TRUE(WaitForSyncWorkers(seconds(30)));
    toolkit->RunMessageLoop(); // the window is gone: returns at once
}

TEST_F(QtWindowTest, TheFolderDialogFillsTheBoxAndTheSettings) {
    int presses_meanwhile = 0;
    // Counts every mouse press that reaches the local box, and passes each one on by returning
    // false.
    struct PressCounter : QObject {
        int* presses;
        explicit PressCounter(int* p) : presses(p) {}
        bool eventFilter(QObject*, QEvent* event) override {
            *presses += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter(&presses_meanwhile);
    Item(kLocalBox)->installEventFilter(&counter);

    QString title;
    bool folders_only = false, modal_over_the_window = false;
    // Inside the dialog, a click is sent into the local box through the window system to show the
    // dialog blocks it. The first dialog is accepted on the remote folder with a trailing
    // separator; the second is cancelled.
    ModalAnswerer<QFileDialog> answerer([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        folders_only =
            dialog.fileMode() == QFileDialog::Directory && dialog.testOption(QFileDialog::ShowDirsOnly);
        modal_over_the_window = dialog.isModal() && dialog.parentWidget() == main;
        ClickThroughTheWindowSystem(kLocalBox); // the window does not react meanwhile
        if (answerer.Answered() == 1) {
            dialog.setDirectory(QString::fromStdString(remote + "/"));
            static_cast<QDialog&>(dialog).accept(); // QFileDialog::accept, through the public base
        } else {
            dialog.reject();
        }
    });
    // The click returns only after the dialog it opens has been answered, so the count is already
    // 1 here.
    Click(kBrowseRemote);
    ASSERT_EQ(answerer.Answered(), 1);
    EXPECT_EQ(title.toStdString(), "请选择远程目录");
    EXPECT_TRUE(folders_only && modal_over_the_window);
    EXPECT_EQ(presses_meanwhile, 0);
    // The chosen folder loses its trailing separator in both the box and the stored setting.
    EXPECT_EQ(TextOf(kRemoteBox), remote) << "no trailing /";
    EXPECT_EQ(ReadSetting(RemoteDirectoryKey()), remote);

    Click(kBrowseRemote);
    ASSERT_EQ(answerer.Answered(), 2);
    EXPECT_EQ(TextOf(kRemoteBox), "") << "cancel empties the box";
    EXPECT_EQ(ReadSetting(RemoteDirectoryKey()), remote) << "and stores nothing";
    EXPECT_EQ(presses_meanwhile, 0);
    // With the dialog gone, the same kind of click reaches the box again.
    ClickThroughTheWindowSystem(kLocalBox);
    EXPECT_EQ(presses_meanwhile, 1) << "afterwards the window takes input again";
    Item(kLocalBox)->removeEventFilter(&counter);
}

// Names whose bytes are not valid UTF-8 are shown with replacement characters. The property
// interface still returns the original bytes, and the run copies the tree under its real names.
TEST_F(QtWindowTest, NamesThatAreNotUtf8ShowReplacementsAndReachTheEngineUnchanged) {
    const std::string odd_remote = scratch / "remote\xff\xfe";
    testing_support::BuildTree(odd_remote, {{"f\xe9.txt", "latin-1 name"}, {"d\xc3/x", "x"}});
    // Set through the property interface, not typed, so the original bytes are what the window
    // keeps.
    SetControlProperty(MainWindowControl(kRemoteBox), kEditContent, odd_remote);
    EXPECT_TRUE(Item<QLineEdit>(kRemoteBox)->text().contains(QChar(0xFFFD)));
    EXPECT_EQ(GetControlText(MainWindowControl(kRemoteBox), kEditContent), odd_remote)
        << "the bytes come back";
    SetControlProperty(MainWindowControl(kFileNameLabel), kLabelCaption, "f\xe9.txt");
    EXPECT_EQ(Item<qt::LabelWidget>(kFileNameLabel)->DisplayText(), QString::fromUtf8("f\uFFFD.txt"));

    Type(kLocalBox, local);
    Click(kStartButton);
    // Waits until the run has ended and the status label shows that end's text.
    ASSERT_TRUE(WaitFor([&] { return SyncJobEnded() && TextOf(kStatusLabel) == EndText(*SyncJobEnded()); }));
    EXPECT_EQ(GetControlText(MainWindowControl(kStatusLabel), kLabelCaption), CompletionText());
    // The engine was given the unchanged bytes: the local copy matches the tree under the
    // undecodable name.
    EXPECT_EQ(testing_support::TakeSnapshot(local), testing_support::TakeSnapshot(odd_remote));

    // Once the user types in the box, the shown text, replacement characters included, becomes
    // what the property returns.
    Item<QLineEdit>(kRemoteBox)->end(false);
    QTest::keyClicks(Item(kRemoteBox), "x");
    EXPECT_EQ(GetControlText(MainWindowControl(kRemoteBox), kEditContent),
              Item<QLineEdit>(kRemoteBox)->text().toStdString())
        << "once the user edits the box it gives what it shows";
}

// Work posted from another thread runs on the UI thread in the order it was posted, and delayed
// work runs no earlier than its delay.
TEST_F(QtWindowTest, PostedWorkRunsOnTheUiThreadInOrderAndDelayedWorkNotBeforeItsTime) {
    std::vector<int> order;
    bool all_on_ui_thread = true;
    std::chrono::steady_clock::time_point delayed_ran{};
    const auto posted_at = std::chrono::steady_clock::now();
    // The delayed job is posted first and the 2000 ordinary jobs after it, all before the join, so
    // the waiting below begins with everything queued.
    std::thread poster([&] {
        toolkit->PostDelayed([&] { delayed_ran = std::chrono::steady_clock::now(); }, milliseconds(60));
        for (int i = 0; i < 2000; ++i)
            toolkit->Post([&, i] {
                all_on_ui_thread = all_on_ui_thread && toolkit->IsUiThread();
                order.push_back(i);
            });
    });
    poster.join();
    // Waiting keeps the event loop running, which is what runs the queued jobs.
    ASSERT_TRUE(WaitFor(
        [&] { return order.size() == 2000 && delayed_ran != std::chrono::steady_clock::time_point{}; },
        milliseconds(10000)));
    EXPECT_TRUE(all_on_ui_thread);
    // The indices ran in ascending order, so posts are run first in, first out.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_GE(delayed_ran - posted_at, milliseconds(60));
}

// A folder chosen in the dialog keeps "/" as it is, and otherwise loses trailing separators and
// collapses doubled ones. A missing folder, an empty choice or a relative path all give an empty
// path.
TEST(QtFolderPathTest, TheDialogsChoiceBecomesAPathWithoutTrailingSlashButForTheRoot) {
    testing_support::ScratchDir scratch;
    const std::string folder = scratch / "数据", odd = scratch / "d\xff";
    testing_support::MakeDirectories(folder + "/sub");
    testing_support::MakeDirectories(odd);
    const std::pair<QString, std::string> cases[] = {
        {"/", "/"},
        {QString::fromStdString(folder + "/"), folder},
        {QString::fromStdString(folder), folder},
        {QString::fromStdString(folder + "//sub/"), folder + "/sub"},
        {QString::fromStdString(scratch / "missing"), ""},
        {"", ""},
        {"relative/dir", ""},
        {QFile::decodeName(QByteArray::fromStdString(odd)), ""}, // shown as d\uFFFD: not that folder
    };
    for (const auto& [chosen, path] : cases)
        EXPECT_EQ(qt::FolderPathFromDialog(chosen), path) << chosen.toStdString();
}

// The window at the desktop's scale. The test command runs these cases at scale 1 with the others,
// and again with QT_SCALE_FACTOR 1.5 and 2 (BRENVALE_TEST_SCALE says which).
class QtScaleTest : public QtWindowTest {
  protected:
    // Takes the scale from BRENVALE_TEST_SCALE and uses 1.0 when it is unset; a value that does
    // not parse gives 0.
    static double ExpectedScale() {
        const char* asked = std::getenv("BRENVALE_TEST_SCALE");
        return asked ? std::atof(asked) : 1.0;
    }
    // The rightmost column of dark pixels in an image, or -1 for none.
    static int RightmostInk(const QImage& image) {
        // Scans columns from the right and returns the first one that holds any pixel darker than
        // gray 128.
        for (int x = image.width() - 1; x >= 0; --x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return x;
        return -1;
    }
    // The text drawn as a label draws it, in the label's font and scale, with room to spare: where
    // its ink ends in device pixels.
    static int InkEndUncut(const qt::LabelWidget& label, const QString& text) {
        // The image is four label-widths wide, so the text never runs out of room. It is sized in
        // device pixels with its ratio set, so the painter takes logical coordinates while the ink
        // is found in device pixels, as in a widget grab.
        const qreal scale = label.devicePixelRatioF();
        QImage image(QSize(label.width() * 4, label.height()) * scale, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(label.font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, label.width() * 4, label.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter.end();
        return RightmostInk(image);
    }
};

// At the asked scale, the window and each control keep the definition's size in logical pixels,
// and their pictures come out scaled in device pixels.
TEST_F(QtScaleTest, ControlRectanglesScaleInDevicePixels) {
    const double scale = ExpectedScale();
    // Asserted, because every later number depends on the window actually running at the asked
    // scale.
    ASSERT_DOUBLE_EQ(main->devicePixelRatioF(), scale) << "the scale the run asked for";
    const WindowDefinition definition = MainWindowDefinition({});
    EXPECT_EQ(main->size(), QSize(definition.client_width, definition.client_height))
        << "in device-independent pixels, the definition's";
    EXPECT_EQ(main->grab().size(), QSize(definition.client_width, definition.client_height) * scale)
        << "in device pixels, scaled";
    for (const ControlDefinition& control : definition.controls) {
        if (control.kind == ControlKind::kTimer)
            continue;
        QWidget* widget = Item(control.number);
        ASSERT_NE(widget, nullptr) << control.name;
        // The control's place within the window, mapped from its origin and scaled into device
        // pixels.
        const QRect device(widget->mapTo(main, QPoint(0, 0)) * scale, widget->size() * scale);
        EXPECT_EQ(device, QRect(QPoint(control.left, control.top) * scale,
                                QSize(control.width, control.height) * scale))
            << control.name << " at " << scale;
        EXPECT_EQ(widget->grab().size(), QSize(control.width, control.height) * scale) << control.name;
        EXPECT_TRUE(main->rect().contains(widget->geometry())) << control.name << " lies inside the window";
    }
    EXPECT_TRUE(main->windowIcon().availableSizes().contains(QSize(24, 24) * scale))
        << "an icon picture drawn for this scale";
    // Sharp: the label's text is drawn at the device's resolution, not stretched from 1x.
    auto* label = Item<qt::LabelWidget>(kLabel1);
    const QImage picture = label->grab().toImage();
    // The label's picture is as wide as the label times the scale, rounded, which shows it was
    // drawn at device resolution and not stretched.
    EXPECT_EQ(picture.width(), qRound(label->width() * scale));
    EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), scale);
}

// Each one-line label, given its initial text and then its widest text, must measure narrower than
// itself, leave its last pixel column blank, and draw its ink as far as the same text drawn with
// room to spare.
TEST_F(QtScaleTest, TheWidestTextOfEachOneLineLabelFitsInIt) {
    const double scale = ExpectedScale();
    const WindowDefinition definition = MainWindowDefinition({});
    int checked = 0;
    for (const ControlDefinition& control : definition.controls) {
        // Wrapping labels are skipped; only one-line labels can cut off a text.
        if (control.kind != ControlKind::kLabel || control.word_wrap)
            continue;
        auto* label = Item<qt::LabelWidget>(control.number);
        ASSERT_NE(label, nullptr) << control.name;
        for (const char* text : {control.initial_text, control.widest_text}) {
            if (!text || !*text)
                continue;
            const QString shown = QString::fromUtf8(text);
            SetControlProperty(MainWindowControl(control.number), kLabelCaption, text);
            // Lets the label repaint before its picture is taken.
            QApplication::processEvents();
            EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(shown), control.width - 1)
                << control.name << " " << text;
            const QImage drawn = label->grab().toImage();
            const int ink = RightmostInk(drawn);
            EXPECT_GT(ink, 0) << control.name << " shows " << text;
            EXPECT_LT(ink, drawn.width() - 1)
                << control.name << ": " << text << " reaches the label's edge at " << scale;
            // If the label ended its ink earlier than the free drawing, the label would have cut
            // the text.
            EXPECT_GE(ink, InkEndUncut(*label, shown)) << control.name << ": " << text << " is cut at "
                                                       << scale << " (it ends further drawn freely)";
            ++checked;
        }
    }
    EXPECT_GE(checked, 8) << "the six captions and 100% in 标签5 and 标签6";
    // Chinese shows in a CJK font where one is installed, not in boxes.
    const QFont font = Item(kLabel4)->font();
    // Checked only where that font is installed.
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei"))) {
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("WenQuanYi Micro Hei"));
    }
    // Either the font has the glyph, or Qt has fallen back to a family other than the first one
    // asked for.
    EXPECT_TRUE(QFontMetricsF(font).inFontUcs4(U'进') || QFontInfo(font).family() != font.families().front());

    // The window as it ends a run, for the test's artifacts.
    if (const char* artifacts = std::getenv("BRENVALE_TEST_ARTIFACTS")) {
        // When an artifact folder is set, the window is saved showing the texts of a finished run,
        // in a file named after the scale.
        SetControlProperty(MainWindowControl(kCountLabel), kLabelCaption, "100%");
        SetControlProperty(MainWindowControl(kFilePercentLabel), kLabelCaption, "100%");
        SetControlProperty(MainWindowControl(kStatusLabel), kLabelCaption, "文件同步完成!");
        QApplication::processEvents();
        main->grab().save(QString::fromUtf8(artifacts) + QStringLiteral("/brenvale-qt-scale-") +
                          QString::number(scale) + QStringLiteral(".png"));
    }
}

} // namespace
} // namespace brenvale

// Qt needs its application object before any widget; the tests run on the offscreen platform
// unless another is asked for.
int main(int argc, char** argv) {
    // Chooses the offscreen platform only when QT_QPA_PLATFORM is unset, so a run can still ask
    // for another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created before Google Test starts, so it exists before any test makes a widget.
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
