/*
 * Tests the Prompts interface in two forms: FakePrompts, which records boxes and dialogs and
 * answers them from queues, and QtPrompts, which shows real Qt boxes and dialogs. Each Qt test
 * runs a ModalWatch that polls for the active modal widget and hands it to a lambda. The lambda
 * reads the widget's state and then closes it, so the blocking call under test returns and the
 * captured values can be checked afterwards. Helpers read the file dialog's QFileSystemModel and
 * detail view, use inotify to report files opened during a dialog, and end the process through
 * GuiWatchdog when the GUI thread stops running events.
 */
#include "FakePrompts.h"
#include "QtPrompts.h"
#include "Text8.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <optional>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using Answer = Prompts::Answer;
using Buttons = Prompts::Buttons;
using Icon = Prompts::Icon;

// Paths reach Prompts as bytes in the file-system encoding, so expected results are built the same
// way to compare equal with what the dialogs return, including non-ASCII folder names.
std::string bytesOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Watches for modal windows while a box or dialog runs: every one that appears is handed
// to the handler (which must close it), so a test never hangs on an unexpected box.
class ModalWatch {
public:
    // The timer fires from whichever event loop is running, so the handler runs on the GUI thread
    // inside the modal's own loop, while the prompt call under test is still blocked.
    explicit ModalWatch(std::function<void(QWidget*)> handler) : handler_(std::move(handler))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // busy_ stops the same modal from being handed over again on every 5 ms tick while it
            // is still closing; a different modal, such as a box raised over a dialog, is handed
            // over.
            if (!w || w == busy_)
                return;
            busy_ = w;
            // seen keeps class names in order of appearance, so a test can count modals it never
            // expected, for example any QMessageBox during a save.
            seen.push_back(w->metaObject()->className());
            handler_(w);
        });
        timer_.start(5);
    }
    std::vector<std::string> seen;

private:
    std::function<void(QWidget*)> handler_;
    QTimer timer_;
    // The last modal handed over; it is only compared by address, never dereferenced.
    QWidget* busy_ = nullptr;
};

// ASSERT_TRUE in a void helper returns from touch only, so the calling test goes on after a failed
// open. The default content "old" is read back later to show that a dialog wrote nothing.
void touch(const QString& path, const QByteArray& bytes = "old")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Ends the test binary with a message when the GUI thread has run no event for bound, as
// when a dialog waits in a read that never returns: the test fails instead of hanging.
class GuiWatchdog {
public:
    // The heartbeat counts only while the GUI thread's event loop runs, and the watcher thread
    // samples the count every 100 ms, so a blocked loop leaves it unchanged.
    explicit GuiWatchdog(std::chrono::seconds bound) : bound_(bound)
    {
        QObject::connect(&beat_, &QTimer::timeout, [this] { beats_.fetch_add(1); });
        beat_.start(20);
        watcher_ = std::thread([this] { watch(); });
    }
    // stop_ is set under the mutex before the notify, so the wait predicate in watch sees it and
    // returns; join then keeps the thread from outliving the members it reads.
    ~GuiWatchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }
    GuiWatchdog(const GuiWatchdog&) = delete;
    GuiWatchdog& operator=(const GuiWatchdog&) = delete;

private:
    void watch()
    {
        using Clock = std::chrono::steady_clock;
        std::unique_lock lock(mutex_);
        long last = beats_.load();
        Clock::time_point since = Clock::now();
        // With a predicate, wait_for returns true only once stop_ is set, which ends the loop; on
        // each 100 ms timeout it returns false and the check runs. Example: with a bound of 60 s
        // and beats stopping at t=10 s, since stays near 10 s and the first check after t=70 s
        // exits.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; })) {
            const long now = beats_.load();
            if (now != last) {
                last = now;
                since = Clock::now();
            } else if (Clock::now() - since > bound_) {
                std::fprintf(stderr, "FAILED: the GUI thread has run no event for %lld s: a dialog is blocked\n",
                             static_cast<long long>(bound_.count()));
                std::fflush(stderr);
                // _Exit ends the process without destructors or atexit handlers, which could wait
                // on the blocked GUI thread, and it does not flush stdio, hence the explicit
                // fflush first.
                std::_Exit(EXIT_FAILURE);
            }
        }
    }

    const std::chrono::seconds bound_;
    QTimer beat_;
    // Atomic because the GUI thread increments it while the watcher thread reads it.
    std::atomic<long> beats_ {0};
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_; it is read only inside the condition variable's predicate.
    bool stop_ = false;
    std::thread watcher_;
};

// The names of the files in folder that were opened since the watch began (Linux inotify).
class OpenWatch {
public:
    // Non-blocking so opened() can drain the queue and stop when nothing is left instead of
    // waiting; IN_OPEN and IN_ACCESS record both opening and reading of any file directly in the
    // folder.
    explicit OpenWatch(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // A failed init or watch is a non-fatal failure; with fd_ negative, opened() reads nothing
        // and returns whatever names were gathered, here none.
        EXPECT_GE(fd_, 0);
        if (fd_ >= 0) {
            EXPECT_GE(::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS), 0);
        }
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    std::set<std::string> opened()
    {
        // Aligned for inotify_event so the casts below read whole headers; each event is a fixed
        // header followed by e->len bytes of padded name.
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = fd_ >= 0 ? ::read(fd_, buf, sizeof buf) : -1;
            if (n <= 0)
                break;
            // Steps to the next event by header size plus name length; with len 16 the next event
            // starts sizeof(inotify_event) + 16 bytes further on.
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->len > 0 && !(e->mask & IN_ISDIR))   // the folder's own events have no name
                    names_.insert(e->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        // names_ accumulates across calls, so a later call also reports earlier opens.
        return names_;
    }

private:
    // Negative when inotify_init1 failed; every use checks it first.
    int fd_;
    std::set<std::string> names_;
};

std::string typeText(const QMimeType& mime)
{
    // The MIME comment is the readable text a Type column shows; an empty comment falls back to
    // the MIME name so the two sides compare the same kind of text.
    return (mime.comment().isEmpty() ? mime.name() : mime.comment()).toStdString();
}

// The "Type" column's text of the dialog's row for name in folder, once the dialog lists it;
// empty when it is not listed within a generous bound.
std::string listedType(QFileDialog* dialog, const QString& folder, const QString& name)
{
    // The model is looked up among the dialog's children, which exist only for Qt's own dialog
    // widget; without one the test fails and the result is empty.
    auto* model = dialog->findChild<QFileSystemModel*>();
    EXPECT_NE(model, nullptr);
    if (!model)
        return {};
    QString type;
    (void)QTest::qWaitFor([&] {
        const QModelIndex parent = model->index(folder);
        for (int row = 0; row < model->rowCount(parent); ++row)
            if (model->index(row, 0, parent).data().toString() == name)
                type = model->index(row, 2, parent).data().toString();
        return !type.isEmpty();
    }, 120000);
    return type.toStdString();
}

// The columns of a file dialog's detail view that are too narrow for what they show, as
// "column: text; "; empty when each shows whole. A header needs its text and its margins; a
// cell its text, the item's margins and, with an icon, the icon and its margins.
std::string cutColumns(QFileDialog* dialog)
{
    // A hidden detail view, as in list mode, gives a non-empty text, so a caller waiting for an
    // empty result keeps waiting rather than passing.
    auto* view = dialog->findChild<QTreeView*>("treeView");
    if (!view || !view->isVisible())
        return "no detail view";
    const QHeaderView* header = view->header();
    const QStyle* style = view->style();
    const int headerMargins = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Item margins are the focus frame's horizontal margin plus one pixel, on each side; a margin
    // of 2 gives 2 * (2 + 1) = 6 pixels.
    const int itemMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    // The view's own icon size when set, else the style's small icon size.
    const int icon = view->iconSize().isValid() ? view->iconSize().width()
                                                 : style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    QString cut;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        const int width = header->sectionSize(c);
        // Headers are measured in the header's font and cells in the view's font; a cut header is
        // reported as "title: title; ".
        if (header->fontMetrics().horizontalAdvance(title) + headerMargins > width)
            cut += title + ": " + title + "; ";
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex cell = model->index(row, c, root);
            const QString text = cell.data().toString();
            // Example: text 120 px wide with 6 px margins and a 16 px icon needs 120 + 6 + 16 + 6
            // = 148, so a 140 px column adds "title: text; ".
            int needed = view->fontMetrics().horizontalAdvance(text) + itemMargins;
            if (!cell.data(Qt::DecorationRole).isNull())
                needed += icon + itemMargins;
            if (needed > width)
                cut += title + ": " + text + "; ";
        }
    }
    return cut.toStdString();
}

} // namespace

// ---- the rules every Prompts applies, seen through the fake ----

TEST(Prompts, AMissingStartFolderFallsBackToTheCallersFolder)
{
    QTemporaryDir tmp;
    const std::string existing = bytesOf(tmp.path());
    const std::string fallback = bytesOf(tmp.path()) + "/fallback";
    struct Case { std::string initial; std::string expected; };
    // An existing folder is kept exactly as given, trailing slash included; a missing path, a
    // Windows-style path, an empty string and a regular file all give the fallback.
    const std::vector<Case> cases = {
        {existing, existing},
        {existing + "/", existing + "/"},
        {existing + "/missing", fallback},
        {"C:\\Data\\", fallback},
        {"", fallback},
        {existing + "/plain", fallback},   // a regular file is no folder
    };
    // Created before any call, so the "plain" case meets a regular file rather than a missing
    // path.
    touch(tmp.filePath("plain"));
    FakePrompts prompts;
    for (const Case& c : cases) {
        // One cancel is queued for each of the two dialogs and both are used, so the fake's
        // left-over check stays quiet; clearing dialogs after each case keeps indexes 0 and 1 on
        // this case.
        prompts.queueSaveFile(std::nullopt);
        prompts.queueOpenFile(std::nullopt);
        Prompts::FileDialog d;
        d.initialFolder = c.initial;
        d.fallbackFolder = fallback;
        d.fileName = c.initial + "log.txt";
        EXPECT_FALSE(prompts.saveFile(nullptr, d));
        EXPECT_FALSE(prompts.openFile(nullptr, d));
        ASSERT_EQ(prompts.dialogs.size(), 2u);
        EXPECT_EQ(prompts.dialogs[0].kind, FakePrompts::DialogKind::Save);
        EXPECT_EQ(prompts.dialogs[0].args.initialFolder, c.expected) << c.initial;
        EXPECT_EQ(prompts.dialogs[0].args.fileName, c.initial + "log.txt");   // proposed as given
        EXPECT_EQ(prompts.dialogs[1].kind, FakePrompts::DialogKind::Open);
        EXPECT_EQ(prompts.dialogs[1].args.initialFolder, c.expected) << c.initial;
        prompts.dialogs.clear();
    }
}

TEST(Prompts, TheDefaultExtensionIsAddedOnlyToANameWithout)
{
    struct Case { std::optional<std::string> chosen; std::string extension; std::optional<std::string> result; };
    // A leading dot on the extension is optional; a name that already has an extension or ends in
    // a dot is left alone; a dot in a folder name does not count; an empty extension adds nothing;
    // an empty choice and a cancel both give nullopt.
    const std::vector<Case> cases = {
        {"/d/log", "txt", "/d/log.txt"},
        {"/d/log", ".txt", "/d/log.txt"},
        {"/d/log.csv", "txt", "/d/log.csv"},
        {"/d/log.", "txt", "/d/log."},
        {"/d.x/log", "txt", "/d.x/log.txt"},
        {"log", "txt", "log.txt"},
        {"/d/log", "", "/d/log"},
        {std::string(), "txt", std::nullopt},
        {std::nullopt, "txt", std::nullopt},
    };
    FakePrompts prompts;
    for (const Case& c : cases) {
        prompts.queueSaveFile(c.chosen);
        Prompts::FileDialog d;
        d.defaultExtension = c.extension;
        EXPECT_EQ(prompts.saveFile(nullptr, d), c.result) << c.chosen.value_or("(cancel)") << " " << c.extension;
    }
    prompts.queueOpenFile("/d/data");
    Prompts::FileDialog d;
    d.defaultExtension = "csv";
    EXPECT_EQ(prompts.openFile(nullptr, d), "/d/data");   // an open dialog picks an existing file
}

// ---- the fake itself: other subsystems' tests rely on it failing loudly ----

TEST(FakePrompts, RecordsBoxesAndAnswersOkBoxesItself)
{
    // A message is answered Ok with nothing queued, while ask consumes the queued No; both calls
    // are recorded, and ask's buttons default to YesNo.
    FakePrompts prompts;
    QWidget owner;
    EXPECT_EQ(prompts.message(&owner, Icon::Warning, "Saving settings", "Settings will not be saved"), Answer::Ok);
    prompts.queueAnswer(Answer::No);
    EXPECT_EQ(prompts.ask(&owner, Icon::Warning, "Exit Confirmation", "Are you sure you want to exit?"), Answer::No);
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[0].owner, &owner);
    EXPECT_EQ(prompts.boxes[0].icon, Icon::Warning);
    EXPECT_EQ(prompts.boxes[0].caption, "Saving settings");
    EXPECT_EQ(prompts.boxes[0].buttons, Buttons::Ok);
    EXPECT_EQ(prompts.boxes[1].text, "Are you sure you want to exit?");
    EXPECT_EQ(prompts.boxes[1].buttons, Buttons::YesNo);
}

TEST(FakePrompts, FailsTheTestWhenAnAnswerIsMissingOrLeftOver)
{
    // EXPECT_NONFATAL_FAILURE passes only when the block raises exactly one non-fatal failure
    // containing the text, so the inner EXPECTs must hold. With nothing queued, ask returns No for
    // YesNo and Cancel for YesNoCancel, and the file and printer dialogs return nothing.
    EXPECT_NONFATAL_FAILURE(
        {
            FakePrompts p;
            EXPECT_EQ(p.ask(nullptr, Icon::Warning, "c", "t"), Answer::No);
        },
        "no answer queued");
    EXPECT_NONFATAL_FAILURE(
        {
            FakePrompts p;
            EXPECT_EQ(p.ask(nullptr, Icon::Warning, "c", "t", Buttons::YesNoCancel), Answer::Cancel);
        },
        "no answer queued");
    EXPECT_NONFATAL_FAILURE(
        {
            FakePrompts p;
            EXPECT_FALSE(p.saveFile(nullptr, {}));
        },
        "no answer queued");
    EXPECT_NONFATAL_FAILURE(
        {
            FakePrompts p;
            QPrinter printer;
            EXPECT_FALSE(p.choosePrinter(nullptr, printer));
        },
        "no answer queued");
    // An answer left in the queue fails when the fake is destroyed, as does one queued for a
    // message, which takes none; an answer that is no button of the box fails with "no button".
    EXPECT_NONFATAL_FAILURE(
        {
            FakePrompts p;
            p.queueSaveFile("/tmp/x");   // the dialog was never shown
        },
        "never used");
    EXPECT_NONFATAL_FAILURE(
        {
            FakePrompts p;
            p.queueAnswer(Answer::Yes);
            EXPECT_EQ(p.message(nullptr, Icon::Error, "Error saving file", "x", Buttons::Ok), Answer::Ok);
        },
        "never used");
    EXPECT_NONFATAL_FAILURE(
        {
            FakePrompts p;
            p.queueAnswer(Answer::Ok);
            p.ask(nullptr, Icon::Warning, "c", "t");
        },
        "no button");
}

TEST(FakePrompts, PrinterAnswersSetThePrinterUp)
{
    QTemporaryDir tmp;
    FakePrompts prompts;
    QWidget owner;
    // The first choosePrinter is accepted and sets the printer to PDF output at the given file;
    // the second is cancelled. Both record their owner.
    prompts.queuePrinterToPdf(tmp.filePath("log.pdf"));
    prompts.queuePrinterCancel();
    QPrinter printer;
    EXPECT_TRUE(prompts.choosePrinter(&owner, printer));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), tmp.filePath("log.pdf"));
    EXPECT_FALSE(prompts.choosePrinter(&owner, printer));
    EXPECT_EQ(prompts.printerOwners, (std::vector<QWidget*>{&owner, &owner}));
}

// ---- the Qt boxes and dialogs ----

TEST(QtPrompts, AMessageShowsItsTextsPlainAndOwnedByItsWindow)
{
    QWidget owner;
    QtPrompts prompts;
    // Text with a non-ASCII byte, markup and an ampersand: the box must show it converted by
    // Text8::toUnicode and as plain text, so the tags and ampersand show literally.
    const std::string text = "Zapis niemo\xBFliwy <b>bold</b>\n& more";
    QString shownText, shownTitle;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QWidget* parent = nullptr;
    int buttons = 0;
    ModalWatch watch([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return;
        shownText = box->text();
        shownTitle = box->windowTitle();
        shownIcon = box->icon();
        format = box->textFormat();
        parent = box->parentWidget();
        // One button only, so message shows Ok alone; the click on it closes the box and lets
        // message return.
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(prompts.message(&owner, Icon::Warning, "Saving settings", text), Answer::Ok);
    EXPECT_EQ(shownText, Text8::toUnicode(text));
    EXPECT_EQ(shownTitle, QStringLiteral("Saving settings"));
    EXPECT_EQ(shownIcon, QMessageBox::Warning);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(buttons, 1);
}

TEST(QtPrompts, QuestionsGiveTheButtonPressed)
{
    struct Case {
        Buttons buttons;
        Icon icon;
        std::function<void(QMessageBox*)> press;
        Answer expected;
        QMessageBox::Icon qtIcon;
    };
    // Escape gives No when there is no Cancel button and Cancel when there is; Return gives Yes or
    // Ok. Icon::Error shows as Critical and Icon::None as NoIcon.
    const std::vector<Case> cases = {
        {Buttons::YesNo, Icon::Warning, [](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, Answer::No, QMessageBox::Warning},
        {Buttons::YesNo, Icon::Question, [](QMessageBox* b) { b->button(QMessageBox::Yes)->click(); }, Answer::Yes, QMessageBox::Question},
        {Buttons::YesNo, Icon::Warning, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, Answer::No, QMessageBox::Warning},
        {Buttons::YesNo, Icon::Warning, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, Answer::Yes, QMessageBox::Warning},
        {Buttons::YesNoCancel, Icon::Warning, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, Answer::Cancel, QMessageBox::Warning},
        {Buttons::YesNoCancel, Icon::Information, [](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, Answer::No, QMessageBox::Information},
        {Buttons::OkCancel, Icon::Error, [](QMessageBox* b) { b->button(QMessageBox::Cancel)->click(); }, Answer::Cancel, QMessageBox::Critical},
        {Buttons::OkCancel, Icon::None, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, Answer::Ok, QMessageBox::NoIcon},
    };
    QtPrompts prompts;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        // A fresh watch per case: the previous one is destroyed at the end of its iteration, so
        // its handler never presses buttons in this case's box.
        ModalWatch watch([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                shownIcon = box->icon();
                c.press(box);
            }
        });
        EXPECT_EQ(prompts.ask(nullptr, c.icon, "Exit Confirmation", "Sure?", c.buttons), c.expected) << "case " << i;
        EXPECT_EQ(shownIcon, c.qtIcon) << "case " << i;
    }
}

TEST(QtPrompts, TheSaveDialogReplacesWithoutAskingAndAddsTheExtension)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QString::fromUtf8("łódź"));   // a folder name outside Windows-1250
    ASSERT_TRUE(QDir().mkpath(folder));
    touch(folder + "/log.txt");
    QtPrompts prompts;

    struct Case { QString typed; std::optional<std::string> expected; };
    const std::vector<Case> cases = {
        {folder + "/log.txt", bytesOf(folder + "/log.txt")},   // an existing file: no question
        {folder + "/report", bytesOf(folder + "/report.txt")},
        {QString(), std::nullopt},                              // Cancel
    };
    // In every case, Cancel included, the dialog must open in the given folder, in save mode, with
    // overwrite confirmation off, and no QMessageBox may appear.
    for (const Case& c : cases) {
        QString startDir;
        bool confirms = true;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        ModalWatch watch([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {   // an overwrite question: the fault
                // Any box is answered so the save goes on; the test then fails on the count below
                // rather than hanging.
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            startDir = dialog->directory().absolutePath();
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            mode = dialog->acceptMode();
            if (c.typed.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(c.typed);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        Prompts::FileDialog d;
        d.caption = "Save log";
        d.filter = "Text Files (*.txt)";
        d.defaultExtension = "txt";
        d.initialFolder = bytesOf(folder);
        d.fileName = bytesOf(folder) + "/log.txt";
        // "report" gains ".txt" from defaultExtension; the existing "log.txt" comes back
        // unchanged.
        EXPECT_EQ(prompts.saveFile(nullptr, d), c.expected) << c.typed.toStdString();
        EXPECT_EQ(startDir, QDir(folder).absolutePath());
        EXPECT_FALSE(confirms);
        EXPECT_EQ(mode, QFileDialog::AcceptSave);
        EXPECT_EQ(std::count(watch.seen.begin(), watch.seen.end(), std::string("QMessageBox")), 0);
    }
    QFile f(folder + "/log.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));   // the dialog only chooses; nothing was written
}

TEST(QtPrompts, TheOpenDialogChoosesAnExistingFile)
{
    QTemporaryDir tmp;
    touch(tmp.filePath("meters_data.csv"));
    QtPrompts prompts;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QString proposed;
    ModalWatch watch([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog)
            return;
        // A default open must run in ExistingFile mode; the proposed file is fileName in the
        // fallback folder, since initialFolder does not exist.
        fileMode = dialog->fileMode();
        proposed = dialog->selectedFiles().value(0);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Prompts::FileDialog d;
    d.filter = "CSV Files (*.csv)";
    d.initialFolder = bytesOf(tmp.path() + "/no such folder");
    d.fallbackFolder = bytesOf(tmp.path());
    d.fileName = "meters_data.csv";
    EXPECT_EQ(prompts.openFile(nullptr, d), bytesOf(tmp.filePath("meters_data.csv")));
    EXPECT_EQ(fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(proposed, tmp.filePath("meters_data.csv"));
}

TEST(QtPrompts, AnOpenDialogMayAcceptTheNameOfAMissingFile)
{
    QTemporaryDir tmp;
    QtPrompts prompts;
    const QString missing = tmp.filePath("typed.csv");
    QPointer<QFileDialog> shown;
    ModalWatch watch([&](QWidget* w) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
            shown = dialog;
            dialog->selectFile(missing);
            // Queued: a box the dialog may raise must be seen by this watch.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (auto* box = qobject_cast<QDialog*>(w)) {
            // The dialog refused the name with a box of its own: close both.
            box->reject();
            if (shown)
                shown->reject();
        }
    });
    Prompts::FileDialog d;
    d.filter = "CSV (*.csv)";
    d.initialFolder = bytesOf(tmp.path());
    // With mustExist false the dialog must take a name with no file behind it; if it refuses with
    // a box instead, the handler closes both and openFile gives nothing, failing the check.
    d.mustExist = false;
    EXPECT_EQ(prompts.openFile(nullptr, d), bytesOf(missing));
}

// A file whose name tells nothing gets its type from the name, as every other file: the
// dialog never opens a file to describe it, in the list nor for a proposed name.
TEST(QtPrompts, TheFileDialogsTellAFilesTypeByItsNameWithoutOpeningIt)
{
    QTemporaryDir tmp;
    const QString scan = tmp.filePath("scan");   // the first bytes of a PDF document
    touch(scan, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n");
    touch(tmp.filePath("notes.txt"));
    const QMimeDatabase mimes;
    // The type from the name alone; the assertion guards the premise, since if name and content
    // agreed, the type check could pass even after the file was read.
    const std::string byName = typeText(mimes.mimeTypeForFile(scan, QMimeDatabase::MatchExtension));
    ASSERT_NE(typeText(mimes.mimeTypeForFile(scan, QMimeDatabase::MatchContent)), byName)
        << "the content must tell another type than the name";

    QtPrompts prompts;
    struct Case { bool save; const char* filter; const char* listed; };
    // Opening with "Scans (*)" lists scan itself; saving with a text filter lists notes.txt and
    // meets scan only as the proposed name. Either way scan's type must match the by-name type and
    // no file may be opened.
    for (const Case& c : {Case {false, "Scans (*)", "scan"}, Case {true, "Text Files (*.txt)", "notes.txt"}}) {
        SCOPED_TRACE(c.filter);
        // Built per case, before the dialog shows, so only opens during this dialog are counted.
        OpenWatch opens(tmp.path());
        std::string listedAs, scanType;
        ModalWatch watch([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            listedAs = listedType(dialog, tmp.path(), c.listed);
            // Asks the model for scan's Type cell by path, whether or not the filter lists it.
            scanType = dialog->findChild<QFileSystemModel*>()->index(scan, 2).data().toString().toStdString();
            dialog->reject();
        });
        Prompts::FileDialog d;
        d.filter = c.filter;
        d.initialFolder = bytesOf(tmp.path());
        d.fileName = "scan";
        EXPECT_EQ(c.save ? prompts.saveFile(nullptr, d) : prompts.openFile(nullptr, d), std::nullopt);
        EXPECT_FALSE(listedAs.empty()) << "the folder was not listed";
        EXPECT_EQ(scanType, byName);
        EXPECT_EQ(opens.opened(), std::set<std::string> {});
    }
}

// Run as root, a file under /proc whose read waits for the kernel (kmsg) once froze the
// program in its dialog. The dialog lists /proc, names kmsg as typed, and keeps running.
TEST(QtPrompts, AFileDialogOnProcListsItAndKeepsRunning)
{
    // qWaitFor in listedType keeps the event loop running, so only a call that truly blocks the
    // GUI thread for 60 s trips the watchdog.
    const GuiWatchdog watchdog(std::chrono::seconds(60));
    // kmsg is checked only where it is a regular file, while "self" must be listed in every case.
    const bool kmsg = QFileInfo("/proc/kmsg").isFile();   // a container may put a device there
    const QMimeDatabase mimes;
    QtPrompts prompts;
    std::string selfType, kmsgType;
    ModalWatch watch([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog)
            return;
        selfType = listedType(dialog, "/proc", "self");
        if (kmsg)
            kmsgType = listedType(dialog, "/proc", "kmsg");
        dialog->reject();
    });
    Prompts::FileDialog d;
    d.filter = "All files (*)";
    d.initialFolder = "/proc";
    // Proposing kmsg makes the dialog handle that name as typed, as well as in the list.
    d.fileName = "kmsg";
    EXPECT_EQ(prompts.saveFile(nullptr, d), std::nullopt);
    EXPECT_FALSE(selfType.empty()) << "/proc was not listed";
    if (kmsg) {
        EXPECT_EQ(kmsgType, typeText(mimes.mimeTypeForFile("/proc/kmsg", QMimeDatabase::MatchExtension)));
    }
}

TEST(QtPrompts, APrintDialogAcceptsOrCancels)
{
    QtPrompts prompts;
    // A fresh printer per choice: accepting gives true, rejecting false, and the dialog must be
    // shown either way.
    for (const bool accept : {true, false}) {
        QPrinter printer;
        bool shown = false;
        ModalWatch watch([&](QWidget* w) {
            auto* dialog = qobject_cast<QPrintDialog*>(w);
            if (!dialog)
                return;
            shown = true;
            accept ? dialog->accept() : dialog->reject();
        });
        EXPECT_EQ(prompts.choosePrinter(nullptr, printer), accept);
        EXPECT_TRUE(shown);
    }
}

// At Qt's own size the detail view cut the type and the date ("CSV...ent"). Each column shows
// its folder's files whole; a name too long for the screen leaves the dialog within it. A
// user's choice of the list view stays.
TEST(QtPrompts, AFileDialogShowsEachColumnOfItsFolderWhole)
{
    QTemporaryDir tmp;
    touch(tmp.filePath("meters_data.csv"));
    touch(tmp.filePath("meters of building A, staircase 3, 2024.csv"));
    touch(tmp.filePath("log.txt"));
    QTemporaryDir longNames;
    touch(longNames.filePath(QString(200, u'm') + ".csv"));
    QtPrompts prompts;

    // The view the user chose last, which the dialogs remember, is the view the next opens in.
    const auto openChoosing = [&](QFileDialog::ViewMode chosen) {
        std::optional<QFileDialog::ViewMode> shown;
        ModalWatch choose([&](QWidget* w) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                shown = dialog->viewMode();
                dialog->setViewMode(chosen);
                dialog->reject();
            }
        });
        Prompts::FileDialog d;
        d.initialFolder = bytesOf(tmp.path());
        EXPECT_EQ(prompts.openFile(nullptr, d), std::nullopt);
        return shown;
    };
    // The first call leaves List chosen; the second opens in List and chooses Detail; the third
    // opens in Detail. The cases below then expect Detail.
    openChoosing(QFileDialog::List);
    EXPECT_EQ(openChoosing(QFileDialog::Detail), QFileDialog::List);
    EXPECT_EQ(openChoosing(QFileDialog::Detail), QFileDialog::Detail);

    // fits marks folders whose names can show whole; the 200-character name cannot, so the dialog
    // must grow to the screen's available width and still stay inside it.
    struct Case { bool save; const char* filter; QString folder; QString listed; bool fits; };
    const Case cases[] = {
        {false, "CSV Files (*.csv)", tmp.path(), "meters_data.csv", true},
        {true, "All Files (*)", tmp.path(), "log.txt", true},
        {false, "CSV Files (*.csv)", longNames.path(), QString(200, u'm') + ".csv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter + (" in " + c.folder.toStdString()));
        std::string cut = "not shown";
        bool detail = false;
        QRect place, room;
        ModalWatch watch([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            detail = dialog->viewMode() == QFileDialog::Detail;
            EXPECT_FALSE(listedType(dialog, c.folder, c.listed).empty());
            room = dialog->screen()->availableGeometry();
            if (c.fits)
                (void)QTest::qWaitFor([&] { return (cut = cutColumns(dialog)).empty(); }, 30000);
            else   // as wide as the screen lets it be
                (void)QTest::qWaitFor([&] { return dialog->frameGeometry().width() >= room.width(); }, 30000);
            place = dialog->frameGeometry();
            // The reject is posted to run after the handler returns, from the dialog's own event
            // loop.
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        Prompts::FileDialog d;
        d.filter = c.filter;
        d.initialFolder = bytesOf(c.folder);
        EXPECT_EQ(c.save ? prompts.saveFile(nullptr, d) : prompts.openFile(nullptr, d), std::nullopt);
        EXPECT_TRUE(detail);
        if (c.fits) {
            EXPECT_EQ(cut, "");
        } else {
            EXPECT_EQ(place.width(), room.width());
        }
        EXPECT_TRUE(room.contains(place)) << place.x() << "," << place.y() << " " << place.width() << " x "
                                          << place.height();
    }
}
