/*
 * Tests the login window against an accounts file that the fixture writes, or leaves absent. The
 * cases cover each access level's menus, the rights that hide device controls and pages, duplicate
 * records, wrong input, unreadable or linked files, and the first start that creates an
 * administrator account. Each test prepares the file and the settings, restarts the program at the
 * login window, then types through enter or the edit boxes. It then checks the windows' state, the
 * boxes the fake prompts recorded, the quit requests and the file on disk. An answer to a question
 * must be queued before the login that asks it.
 */
#include "AccountsFixture.h"
#include "BusAppFixture.h"
#include "MasterFrames.h"
#include "Text8.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Gives the 8-bit encoded form of a text, so labels can be compared byte for byte whichever
// encoding the window uses.
std::string bytes(const QString& s) { return Text8::fromUnicode(s); }

// The question shown when no accounts file exists; several tests expect exactly this text.
const char* const FirstStartText =
    "No account file was found.\nCreate it with this name and password as the first account (Administrator)?";

using LoginTest = AccountsFixture;

// Whether the main window's page control shows the tab that holds page.
bool tabShown(TForm11& f, QWidget* page) { return f.PageControl1->isTabVisible(f.PageControl1->indexOf(page)); }

// The main window's device controls, which one of the account's rights shows or hides together.
std::vector<QWidget*> deviceControls(TForm11& f)
{
    return {f.Group_ops, f.Group_advanced, f.Check_broadcast, f.Label_id, f.Label_addr};
}

// --- levels, on the simulated bus ---

class LoginBusTest : public BusAppFixture {
protected:
    // Every test of this class reads and writes the accounts file at this one place in the files
    // folder.
    std::string usersPath() const { return paths().filesDir() + "/users.dat"; }
    void startAtLoginOnTheBus()
    {
        // Gives the program a port and a bus timeout before it starts, so the link can be prepared
        // later in the test.
        writeIni("[Com port]\r\nName=COM1\r\nSpeed=2400\r\n[Mbus]\r\nTimeout=300\r\n");
        startAtLogin();
    }
};

TEST_F(LoginBusTest, EachLevelGetsItsMenusAndOnlyTheAdministratorItsHexLog)
{
    // One access level as typed in the accounts file, and the flags and menu states expected after
    // logging in with it.
    struct Case {
        const char* level;
        bool administrator, setup, operatorLevel, users, settings;
    };
    // The lowercase "administrator" gets the operator's flags, as "Guest" does: the level is
    // matched by its exact text, and an unknown level ends up as operator.
    const Case cases[] = {
        {"Operator", false, false, true, false, false},     {"Setup", false, true, false, false, true},
        {"Administrator", true, false, false, true, true},  {"Guest", false, false, true, false, false},
        {"administrator", false, false, true, false, false},
    };
    // Account names are u0, u1, … in the order of the cases, so accounts[i] belongs to cases[i].
    std::vector<TestAccount> accounts;
    for (const Case& c : cases)
        accounts.push_back({std::string("u") + std::to_string(accounts.size()), "pw", c.level});
    writeAccountsFile(usersPath(), accounts);
    // The program is restarted for each case, so no level carries over from the previous login.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.level);
        startAtLoginOnTheBus();
        TLogin& l = login();
        EXPECT_TRUE(form11().isHidden());
        l.Edit_username->setText(QString::fromStdString(accounts[i].name));
        l.Edit_pass->setText("pw");
        l.Butt_enterClick();
        ASSERT_FALSE(form11().isHidden());
        EXPECT_TRUE(l.isHidden());
        // A successful login also empties the password box.
        EXPECT_TRUE(l.Edit_pass->text().isEmpty());
        EXPECT_EQ(l.IsAdministrator, c.administrator);
        EXPECT_EQ(l.IsSetup, c.setup);
        EXPECT_EQ(l.IsOperator, c.operatorLevel);
        EXPECT_EQ(form11().Users1->isEnabled(), c.users);
        EXPECT_EQ(form11().Settings1->isEnabled(), c.settings);

        // Clears the log first, so logCount counts only the lines of this one request.
        bus->clearLog();
        ASSERT_TRUE(form11().PrepareLink());
        form11().Frames.SendReqUd2(1);
        ASSERT_TRUE(waitBus(1));
        EXPECT_EQ(bus->frames().at(0).bytes, ReqUd2Frame(1, false));
        form11().ReleaseLink();
        // The hex log line of the sent request appears only for the administrator level.
        EXPECT_EQ(logCount("Sent:10 7B 01 7C 16 "), c.administrator ? 1u : 0u);
    }
    // None of the five logins showed a message box.
    EXPECT_TRUE(prompts.boxes.empty());
}

// --- rights, duplicates, wrong input ---

TEST_F(LoginTest, TheRightsShowOrHideTheDevicesControlsAndTheDisplayTab)
{
    // Both accounts are Setup. "nodev" clears the first right, which hides the device controls.
    // "nodisp" clears the third, which hides TabSheet3. TabSheet2 stays hidden for both.
    writeAccountsFile(usersPath(), {{"nodev", "pw", "Setup", {false, true, true}},
                                    {"nodisp", "pw", "Setup", {true, true, false}}});
    startAtLogin();
    ASSERT_TRUE(enter("nodev", "pw"));
    TForm11* f = &form11();
    for (QWidget* w : deviceControls(*f))
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_TRUE(tabShown(*f, f->TabSheet3));
    EXPECT_FALSE(tabShown(*f, f->TabSheet2));
    // With pages hidden, the first page is the current one.
    EXPECT_EQ(f->PageControl1->currentWidget(), f->TabSheet1);

    startAtLogin();
    ASSERT_TRUE(enter("nodisp", "pw"));
    f = &form11();
    for (QWidget* w : deviceControls(*f))
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(tabShown(*f, f->TabSheet3));
    EXPECT_FALSE(tabShown(*f, f->TabSheet2));
    EXPECT_TRUE(tabShown(*f, f->TabSheet1) && tabShown(*f, f->TabSheet4));
}

// start() enters without the login window, with the Setup level and all device controls and pages
// shown.
TEST_F(LoginTest, TheDefaultLoginOfTheTestsGivesWhatTheEarlierProgramGave)
{
    start();
    TForm11& f = form11();
    EXPECT_FALSE(f.isHidden());
    EXPECT_TRUE(login().isHidden());
    EXPECT_TRUE(login().IsSetup && !login().IsAdministrator && !login().IsOperator);
    EXPECT_FALSE(f.Users1->isEnabled());
    EXPECT_TRUE(f.Settings1->isEnabled());
    for (QWidget* w : deviceControls(f))
        EXPECT_FALSE(w->isHidden());
    EXPECT_TRUE(tabShown(f, f.TabSheet3));
    // An administrator's Users entry opens the accounts window.
    loginAs("Administrator");
    // loginAs switches the level of the running program, and Users1 becomes enabled with it.
    EXPECT_TRUE(f.Users1->isEnabled());
    f.Users1->trigger();
    EXPECT_FALSE(users().isHidden());
}

// Records are read in file order, and a later record with the same name and password replaces the
// earlier one's level.
TEST_F(LoginTest, TheLastOfTwoMatchingRecordsDecides)
{
    writeAccountsFile(usersPath(), {{"dup", "pw", "Operator"}, {"dup", "pw", "Administrator"},
                                    {"two", "pw", "Operator"}, {"two", "pw", "Setup"}});
    startAtLogin();
    ASSERT_TRUE(enter("dup", "pw"));
    EXPECT_TRUE(login().IsAdministrator && !login().IsOperator);
    EXPECT_TRUE(form11().Users1->isEnabled() && form11().Settings1->isEnabled());
    startAtLogin();
    ASSERT_TRUE(enter("two", "pw"));
    EXPECT_TRUE(login().IsSetup && !login().IsOperator);
    EXPECT_TRUE(form11().Settings1->isEnabled());
    EXPECT_FALSE(form11().Users1->isEnabled());
}

// Name and password are compared case-sensitively, and a name holding a character outside the code
// page matches nothing.
TEST_F(LoginTest, AWrongLoginKeepsTheNameAndClearsThePassword)
{
    writeAccountsFile(usersPath(), {{"admin", "Secret1", "Administrator"}});
    startAtLogin();
    EXPECT_FALSE(enter("Admin", "Secret1"));
    EXPECT_FALSE(enter("admin", "secret1"));
    EXPECT_FALSE(enter(QString::fromUtf8("admin\u0416"), "Secret1"));
    // Each of the three failed logins shows its own box with the same text.
    EXPECT_EQ(boxTexts(), std::vector<std::string>(3, "Wrong username or password!"));
    EXPECT_EQ(prompts.boxes[0].caption, "Ferolt");
    EXPECT_EQ(prompts.boxes[0].icon, Prompts::Icon::None);
    EXPECT_EQ(prompts.boxes[0].owner, &login());
    // The name box keeps what was typed, even the character that could not be encoded.
    EXPECT_EQ(login().Edit_username->text(), QString::fromUtf8("admin\u0416"));
    EXPECT_TRUE(login().Edit_pass->text().isEmpty());
    EXPECT_TRUE(form11().isHidden());
    EXPECT_FALSE(login().isHidden());
    EXPECT_FALSE(login().IsAdministrator || login().IsSetup || login().IsOperator);
    EXPECT_EQ(quitRequests, 0);
}

TEST_F(LoginTest, ACharacterOutsideTheCodePageMatchesNoAccount)
{
    // Stored as "?" the typed texts would match these records.
    writeAccountsFile(usersPath(), {{"ab?", "pw", "Administrator"}, {"ab", "p?", "Administrator"}});
    startAtLogin();
    // A character the code page lacks fails the login rather than being stored as "?", which would
    // match the records above.
    EXPECT_FALSE(enter(QString::fromUtf8("ab\u0416"), "pw"));
    EXPECT_FALSE(enter("ab", QString::fromUtf8("p\u0416")));
    EXPECT_EQ(boxTexts(), std::vector<std::string>(2, "Wrong username or password!"));
    for (const FakePrompts::Box& b : prompts.boxes) {
        EXPECT_EQ(b.caption, "Ferolt");
        EXPECT_EQ(b.icon, Prompts::Icon::None);
        EXPECT_EQ(b.owner, &login());
    }
    EXPECT_EQ(login().Edit_username->text(), "ab");
    EXPECT_TRUE(login().Edit_pass->text().isEmpty());
    EXPECT_FALSE(login().IsAdministrator || login().IsSetup || login().IsOperator);
    EXPECT_EQ(quitRequests, 0);
    // The records themselves log in.
    EXPECT_TRUE(enter("ab", "p?"));
    // A successful login hides the login window, so the program is restarted before the second
    // record is tried.
    startAtLogin();
    EXPECT_TRUE(enter("ab?", "pw"));
}

// Uses the fixture's undone helper to check that the password box gives back no earlier text after
// failed, successful and first-start logins.
TEST_F(LoginTest, NoCopyOfTheTypedPasswordStaysInThePasswordBox)
{
    writeAccountsFile(usersPath(), {{"admin", "Secret1", "Administrator"}});
    startAtLogin();
    TLogin& l = login();
    QTest::keyClicks(l.Edit_username, "admin");
    QTest::keyClicks(l.Edit_pass, "Wrong-1");
    // Return in the password box submits the login.
    QTest::keyClick(l.Edit_pass, Qt::Key_Return);
    ASSERT_TRUE(form11().isHidden());
    EXPECT_EQ(undone(l.Edit_pass), "");
    QTest::keyClicks(l.Edit_pass, "Secret1");
    QTest::keyClick(l.Edit_pass, Qt::Key_Return);
    ASSERT_FALSE(form11().isHidden());
    EXPECT_EQ(undone(l.Edit_pass), "");

    // Also when the file cannot be read, and at the first start.
    fs::remove(usersPath());
    // A folder in the file's place makes the file unreadable.
    fs::create_directories(usersPath());
    startAtLogin();
    QTest::keyClicks(login().Edit_pass, "Secret1");
    login().Butt_enterClick();
    EXPECT_EQ(undone(login().Edit_pass), "");
    fs::remove(usersPath());
    startAtLogin();
    // Queued before the first Enter, this Yes answers the first-start question once a name has
    // been typed.
    prompts.queueAnswer(Prompts::Answer::Yes);
    QTest::keyClicks(login().Edit_pass, "Start-1");
    login().Butt_enterClick();   // no name: the password waits for it
    // With no name typed, neither the question nor the file came yet.
    ASSERT_FALSE(fs::exists(usersPath()));
    QTest::keyClicks(login().Edit_username, "chief");
    login().Butt_enterClick();
    ASSERT_FALSE(form11().isHidden());
    EXPECT_EQ(undone(login().Edit_pass), "");
}

// Language=2 gives the Italian texts, and the number is kept in LoginLanguage.
TEST_F(LoginTest, LanguagesComeFromTheSettingsFile)
{
    writeAccountsFile(usersPath(), {{"admin", "Secret1", "Administrator"}});
    writeIni("[Misc]\r\nLanguage=2\r\n");
    startAtLogin();
    EXPECT_EQ(login().windowTitle(), "Accedi Ferolt");
    EXPECT_EQ(login().Label1->text(), "Nome utente:");
    EXPECT_EQ(login().LoginLanguage, 2);

    // Polish in both encodings: the 8-bit comparison passes in either encoding, so the texts are
    // the same letters.
    for (const char* encoding : {"0", "1"}) {
        writeIni(std::string("[Misc]\r\nLanguage=3\r\nEncoding=") + encoding + "\r\n");
        startAtLogin();
        TLogin& l = login();
        EXPECT_EQ(l.LoginEncoding, encoding[0] == '1' ? "Unicode" : "CP 852");
        EXPECT_EQ(l.windowTitle(), "Logowanie Ferolt");
        EXPECT_EQ(bytes(l.Label1->text()), "Nazwa u\xBFytkownika:");
        EXPECT_EQ(bytes(l.Label2->text()), "Has\xB3o:");
    }
    // The wrong-login box uses the language and encoding of the last start.
    EXPECT_FALSE(enter("admin", "wrong"));
    EXPECT_EQ(boxTexts().back(), "Nieprawid\xB3owa nazwa u\xBFytkownika lub has\xB3o!");

    // An empty settings file gives the English texts and the window's default size and flags.
    writeIni("");
    startAtLogin();
    TLogin& l = login();
    EXPECT_EQ(l.windowTitle(), "Login Ferolt");
    EXPECT_EQ(l.size(), QSize(247, 204));
    EXPECT_TRUE(l.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(l.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(l.Edit_pass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(l.Butt_enter->text(), "OK");
    EXPECT_FALSE(l.Butt_enter->icon().isNull());
    std::vector<QWidget*> tabOrder;
    // Walks the focus chain from the name box and keeps the first four widgets that take tab
    // focus.
    for (QWidget* w = l.Edit_username; tabOrder.size() < 4; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            tabOrder.push_back(w);
    EXPECT_EQ(tabOrder, (std::vector<QWidget*> {l.Edit_username, l.Edit_pass, l.Butt_enter, l.Butt_cancel}));
    // Return in the password box is Enter.
    l.Edit_username->setText("admin");
    l.Edit_pass->setText("Secret1");
    // Emitting returnPressed directly logs in, as pressing Return does.
    emit l.Edit_pass->returnPressed();
    EXPECT_FALSE(form11().isHidden());
}

// --- the accounts file ---

TEST_F(LoginTest, AFileWithoutAWholeRecordEndsTheProgram)
{
    // One record takes 67 bytes (see the first-start test), so 66 bytes hold no whole record and
    // the file counts as empty.
    writeRawFile(usersPath(), std::string(66, 'x'));
    startAtLogin();
    EXPECT_FALSE(enter("admin", "Secret1"));
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].caption, "Login fail");
    EXPECT_EQ(prompts.boxes[0].text, "Account file is empty (no valid accounts)!\nContact administrator");
    EXPECT_EQ(prompts.boxes[0].icon, Prompts::Icon::Warning);
    // This case asks the program to quit once, without waiting for Cancel.
    EXPECT_EQ(quitRequests, 1);
}

TEST_F(LoginTest, AnUnreadableFileIsReportedAndTheLoginStays)
{
    fs::create_directories(usersPath());
    startAtLogin();
    EXPECT_FALSE(enter("admin", "Secret1"));
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].caption, "Login fail");
    // The box adds the system's reason for the failure to its own text.
    EXPECT_EQ(prompts.boxes[0].text, "Account file error - Is a directory");
    EXPECT_EQ(prompts.boxes[0].icon, Prompts::Icon::Warning);
    EXPECT_EQ(prompts.boxes[0].owner, &login());
    EXPECT_FALSE(login().isHidden());
    EXPECT_EQ(quitRequests, 0);
    // Cancel ends the program.
    login().Butt_cancel->click();
    EXPECT_EQ(quitRequests, 1);
}

// A link in the file's place is refused as a folder is: no account is read through it, and a
// link that leads nowhere starts no first start that would create the file at its target.
TEST_F(LoginTest, ALinkInPlaceOfTheFileIsRefused)
{
    const std::string outside = folder() + "/elsewhere.dat";
    writeAccountsFile(outside, {{"admin", "Secret1", "Administrator"}});
    const std::string before = readFileBytes(outside);
    fs::create_directories(paths().filesDir());
    const std::string missing = folder() + "/nowhere.dat";
    // Tries both a link to an existing accounts file and a link that points at nothing.
    for (const std::string& target : {outside, missing}) {
        SCOPED_TRACE(target);
        fs::remove(usersPath());
        fs::create_symlink(target, usersPath());
        // Boxes are cleared for each target, so the count of one box holds for each pass.
        prompts.boxes.clear();
        startAtLogin();
        EXPECT_FALSE(enter("admin", "Secret1"));
        ASSERT_EQ(prompts.boxes.size(), 1u);
        EXPECT_EQ(prompts.boxes[0].caption, "Login fail");
        EXPECT_EQ(prompts.boxes[0].text, "Account file error - Is a symbolic link");
        EXPECT_EQ(prompts.boxes[0].icon, Prompts::Icon::Warning);
        EXPECT_FALSE(login().IsAdministrator);
        EXPECT_FALSE(login().isHidden());
        EXPECT_EQ(quitRequests, 0);
        // The refused link is left in place, not removed or replaced.
        EXPECT_TRUE(fs::is_symlink(usersPath()));
    }
    // The target's bytes are unchanged, and the missing target was not created.
    EXPECT_EQ(readFileBytes(outside), before);
    EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));

    // The way out the README gives: the file the link points to, put in its place.
    fs::remove(usersPath());
    // A plain file with owner read and write logs in where the link was refused.
    fs::copy_file(outside, usersPath());
    fs::permissions(usersPath(), fs::perms::owner_read | fs::perms::owner_write);
    startAtLogin();
    EXPECT_TRUE(enter("admin", "Secret1"));
    EXPECT_TRUE(login().IsAdministrator);
}

// --- the first start ---

TEST_F(LoginTest, TheFirstLoginCreatesTheAdministratorAccount)
{
    startAtLogin();
    prompts.queueAnswer(Prompts::Answer::Yes);
    // With no file, the first valid login asks once and, on Yes, logs in as administrator.
    ASSERT_TRUE(enter("chief", "Start-1"));
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].caption, "First start");
    EXPECT_EQ(prompts.boxes[0].text, FirstStartText);
    EXPECT_EQ(prompts.boxes[0].icon, Prompts::Icon::Warning);
    EXPECT_EQ(prompts.boxes[0].buttons, Prompts::Buttons::YesNo);
    EXPECT_EQ(prompts.boxes[0].owner, &login());
    EXPECT_TRUE(login().IsAdministrator);
    EXPECT_TRUE(form11().Users1->isEnabled());
    EXPECT_TRUE(login().isHidden());

    // The created folder is 0700 and the file 0600.
    EXPECT_EQ(fileMode(paths().filesDir()), 0700);
    EXPECT_EQ(fileMode(usersPath()), 0600);
    const std::string file = fileBytes();
    // One record with all rights, 67 bytes long.
    ASSERT_EQ(file.size(), 67u);
    const UserRecord r = DecodeUserRecord(file);
    EXPECT_EQ(r.name, "chief");
    EXPECT_EQ(r.level, "Administrator");
    EXPECT_EQ(r.date, "3/5/26");
    EXPECT_EQ(r.rights, UserRights::all());
    EXPECT_TRUE(r.hashed());
    // The record stores a hash, and the typed password does not appear anywhere in the file.
    EXPECT_EQ(file.find("Start-1"), std::string::npos);

    // The next run on the same folder logs in with that account, and only with it.
    startAtLogin();
    EXPECT_FALSE(enter("chief", "Start-2"));
    EXPECT_TRUE(enter("chief", "Start-1"));
    EXPECT_TRUE(login().IsAdministrator);
    // Logging in does not rewrite the file.
    EXPECT_EQ(fileBytes(), file);
}

TEST_F(LoginTest, AFileCreatedWhileTheFirstStartAsksIsKept)
{
    // Another instance creates the file while the question is open.
    const std::string other = accountRecord({"other", "Other-1", "Administrator"});
    startAtLogin();
    // whileAsking runs while the question is open, so the file appears between the check for it
    // and the answer.
    prompts.whileAsking = [&] { writeRawFile(usersPath(), other); };
    prompts.queueAnswer(Prompts::Answer::Yes);
    // The file that appeared is kept; "chief" is not in it, so this login fails as a wrong name or
    // password.
    EXPECT_FALSE(enter("chief", "Start-1"));
    EXPECT_EQ(fileBytes(), other);
    EXPECT_EQ(boxTexts(), (std::vector<std::string> {FirstStartText, "Wrong username or password!"}));
    EXPECT_EQ(prompts.boxes[1].caption, "Ferolt");
    EXPECT_EQ(login().Edit_username->text(), "chief");
    EXPECT_TRUE(login().Edit_pass->text().isEmpty());
    EXPECT_FALSE(login().IsAdministrator || login().IsSetup || login().IsOperator);
    EXPECT_FALSE(login().isHidden());
    EXPECT_EQ(quitRequests, 0);

    // When it holds the typed account, that account logs in with its own level and rights.
    fs::remove(usersPath());
    // This time the file holds "chief" as an Operator with only the third right.
    const std::string chief = accountRecord({"chief", "Start-1", "Operator", {false, false, true}});
    startAtLogin();
    prompts.whileAsking = [&] { writeRawFile(usersPath(), chief); };
    prompts.queueAnswer(Prompts::Answer::Yes);
    EXPECT_TRUE(enter("chief", "Start-1"));
    EXPECT_EQ(fileBytes(), chief);
    EXPECT_TRUE(login().IsOperator);
    EXPECT_FALSE(login().IsAdministrator);
    EXPECT_FALSE(form11().Users1->isEnabled());
    // The boxes were not cleared: two from the first half and this half's question.
    EXPECT_EQ(prompts.boxes.size(), 3u);
}

TEST_F(LoginTest, NoToTheFirstStartEndsTheProgramAndCreatesNothing)
{
    startAtLogin();
    prompts.queueAnswer(Prompts::Answer::No);
    // No gives a second box and a quit request.
    EXPECT_FALSE(enter("chief", "Start-1"));
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].caption, "Login fail");
    EXPECT_EQ(prompts.boxes[1].text, "Missing account file!\nContact administrator");
    EXPECT_EQ(prompts.boxes[1].icon, Prompts::Icon::Warning);
    EXPECT_EQ(quitRequests, 1);
    // Nothing is created, not even the files folder.
    EXPECT_FALSE(fs::exists(paths().filesDir()));
}

TEST_F(LoginTest, TheFirstStartChecksTheTypedAccountBeforeItAsks)
{
    startAtLogin();
    const struct {
        QString name, password;
        const char* text;
    } typed[] = {
        {"", "pw", "Enter username"},
        {"chief", "", "Enter password"},
        {"abcdefghijk", "pw", "User name and password may have at most 10 characters"},
        {"chief", "abcdefghijk", "User name and password may have at most 10 characters"},
        {QString::fromUtf8("chi\u0416f"), "pw", "Unsupported character in user name, password or access level"},
        {"chief", QString::fromUtf8("p\u00E0"), "Unsupported character in user name, password or access level"},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(t.text);
        // Boxes are cleared per case, so exactly one box is expected for each.
        prompts.boxes.clear();
        EXPECT_FALSE(enter(t.name, t.password));
        // No question: the mistake is told at once, and both boxes keep what was typed.
        ASSERT_EQ(prompts.boxes.size(), 1u);
        EXPECT_EQ(prompts.boxes[0].text, t.text);
        EXPECT_EQ(prompts.boxes[0].icon, Prompts::Icon::None);
        EXPECT_EQ(login().Edit_username->text(), t.name);
        EXPECT_EQ(login().Edit_pass->text(), t.password);
    }
    // No folder was made by any of the rejected attempts.
    EXPECT_FALSE(fs::exists(paths().filesDir()));
    EXPECT_FALSE(login().isHidden());
    EXPECT_EQ(quitRequests, 0);

    // Mended, the account is asked for and created.
    prompts.boxes.clear();
    prompts.queueAnswer(Prompts::Answer::Yes);
    EXPECT_TRUE(enter("chief", "Start-1"));
    EXPECT_EQ(boxTexts(), (std::vector<std::string> {FirstStartText}));
    EXPECT_TRUE(login().IsAdministrator);
}

TEST_F(LoginTest, AFileInPlaceOfTheFolderGivesTheAccountErrorBox)
{
    // A plain file in the folder's place makes creating the account fail after Yes.
    writeRawFile(paths().filesDir(), "not a folder");
    startAtLogin();
    prompts.queueAnswer(Prompts::Answer::Yes);
    EXPECT_FALSE(enter("chief", "Start-1"));
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].caption, "Account error");
    EXPECT_EQ(prompts.boxes[1].text, "Missing account file!\nContact administrator");
    EXPECT_EQ(prompts.boxes[1].icon, Prompts::Icon::Error);
    EXPECT_EQ(prompts.boxes[1].owner, &login());
    EXPECT_FALSE(login().isHidden());
    EXPECT_EQ(quitRequests, 0);
    // The file in the folder's place is left untouched.
    EXPECT_EQ(readFileBytes(paths().filesDir()), "not a folder");
    EXPECT_FALSE(login().IsAdministrator);
}

} // namespace
