// The serial component on a pseudo-terminal: opening, configuring, reading, writing, purging,
// and every failure message, through the fake system calls where a pty cannot fail.
#include "FakeOsCalls.h"
#include "SerialTestUtil.h"

#include <ManualDispatcher.h>
#include <PtyPair.h>
#include <SioComm.h>
#include <TtyState.h>
#include <WaitUntil.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Builds the 256 byte values from 0 to 255 in order, so one transfer covers every value that could
// be translated, dropped or echoed in either direction.
std::string allBytes()
{
    std::string s;
    for (int b = 0; b < 256; ++b)
        s.push_back(static_cast<char>(b));
    return s;
}

// Runs f and returns the text of the ESioCommError it throws. Any other exception passes through.
// A call that throws nothing gives "(nothing raised)", so an expected message can never match a
// silent success.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ESioCommError& e) {
        return e.what();
    }
    return "(nothing raised)";
}

speed_t slaveSpeed(const PtyPair& pty)
{
    // Reads the slave's termios directly, so the speed checked is what the terminal driver holds,
    // not what the component stored.
    const termios t = readTermios(pty.slaveFd());
    return cfgetospeed(&t);
}

// The line's output is stopped (XOFF seen): the slave has no room to write.
bool outputStopped(const PtyPair& pty)
{
    // A zero timeout only samples the current state. If poll reports nothing ready for POLLOUT,
    // the slave cannot take more bytes.
    pollfd p {pty.slaveFd(), POLLOUT, 0};
    return ::poll(&p, 1, 0) == 0;
}

// A line that sends what is written to it at its rate, on a clock of the test's own: each
// pause of the component (a poll of no descriptor) moves the clock on by its length instead
// of sleeping, and the output count falls as the clock runs, as a UART's does (a pty sends at
// once, whatever its speed). The bytes themselves go to the pty. An output clear drops what
// the line has not sent.
class PacedLineOs : public FakeOsCalls {
public:
    // The rate is in bits per second and the bits count is per character; sentLocked turns elapsed
    // milliseconds into characters with them.
    PacedLineOs(std::uint32_t rate, std::uint32_t bitsPerChar) : rate_(rate), bits_(bitsPerChar) {}

    // The component reads this clock through the tick source that setUpPacedPort installs, so its
    // time-outs run on line time. Only poll with no descriptors moves it, unless a test does.
    std::atomic<std::uint32_t> now {1000};
    // The line stops (flow control, a converter unplugged) after this many bytes.
    std::atomic<std::uint64_t> stopAfter {std::numeric_limits<std::uint64_t>::max()};
    // CloseEndsADirectWriteWaitingForRoomAtOnce waits for this to go above zero to know the write
    // has started waiting for room.
    std::atomic<int> roomPolls {0};   // polls for room to write

    std::uint64_t sent() const
    {
        std::lock_guard lock(mutex_);
        return sentLocked();
    }

    // The bytes reach the pty first and are only then counted. If everything written so far has
    // already been sent, the line was idle, so pacing restarts at the current clock with the bytes
    // sent so far as its base; the idle time before this write does not count as sending time.
    ssize_t write(int fd, const void* buffer, std::size_t count) override
    {
        const ssize_t n = FakeOsCalls::write(fd, buffer, count);
        std::lock_guard lock(mutex_);
        if (n > 0) {
            if (written_ == sentLocked()) {   // an idle line starts sending now
                sentBefore_ = written_;
                start_ = now.load();
            }
            written_ += static_cast<std::uint64_t>(n);
        }
        return n;
    }
    int poll(pollfd* fds, unsigned long count, int timeoutMs) override
    {
        // A poll of no descriptor is how the component pauses. The clock moves by the timeout,
        // with a negative one taken as 0, and the call returns at once instead of sleeping.
        if (count == 0) {
            now += static_cast<std::uint32_t>(std::max(timeoutMs, 0));
            return 0;
        }
        ++roomPolls;
        return FakeOsCalls::poll(fds, count, timeoutMs);
    }
    int ioctl(int fd, unsigned long request, void* argument) override
    {
        // Only the output-queue query is answered here, and every other request goes to the base.
        // The answer is written minus sent, so the component's wait for its bytes to leave follows
        // the test clock.
        if (request != TIOCOUTQ)
            return FakeOsCalls::ioctl(fd, request, argument);
        // outQueueLooks is the base's counter of output-queue queries; it is raised here as well,
        // since this query never reaches the base.
        ++outQueueLooks;
        std::lock_guard lock(mutex_);
        *static_cast<int*>(argument) = static_cast<int>(written_ - sentLocked());
        return 0;
    }
    int tcflush(int fd, int queue) override
    {
        {
            std::lock_guard lock(mutex_);
            // A flush of input only leaves the output alone. Any other flush drops the unsent
            // bytes: they are added to cut_, and written_ falls to the sent count, so the queue
            // reads empty.
            if (queue != TCIFLUSH) {
                cut_ += written_ - sentLocked();
                written_ = sentLocked();
            }
        }
        // The lock is released before the base call.
        return FakeOsCalls::tcflush(fd, queue);
    }
    std::uint64_t cut() const
    {
        std::lock_guard lock(mutex_);
        return cut_;
    }

private:
    // The caller must hold mutex_. The sent count is the elapsed milliseconds times the rate over
    // 1000 times the bits per character, plus sentBefore_, capped by what was written and by
    // stopAfter. Example: at 300 baud with 11 bits, 1000 ms gives 300000 / 11000 = 27 bytes,
    // rounded down.
    std::uint64_t sentLocked() const
    {
        // Integer division drops a character that is only partly out, so it does not count as sent
        // until it has left whole.
        const std::uint64_t paced = static_cast<std::uint64_t>(now.load() - start_) * rate_ / (1000u * bits_);
        return std::min({paced + sentBefore_, written_, stopAfter.load()});
    }

    const std::uint64_t rate_;
    const std::uint64_t bits_;
    mutable std::mutex mutex_;
    // Clock value at which the current burst of sending began.
    std::uint32_t start_ = 0;
    // Bytes already sent before the current burst; the base that pacing adds to.
    std::uint64_t sentBefore_ = 0;
    // Total bytes accepted by write; an output flush lowers it to the sent count.
    std::uint64_t written_ = 0;
    // Total bytes dropped by output flushes, which tests read through cut().
    std::uint64_t cut_ = 0;
};

// Each test gets a fresh fake, dispatcher and pty pair. Members are built in declaration order, so
// comm comes last and is destroyed first, while os, owner and pty still exist.
class SioPort : public ::testing::Test {
protected:
    SioPort() : comm(owner, &os)
    {
        // Every test opens the pty's slave by path with direct write, unless it sets otherwise.
        comm.SetDeviceName(pty.slavePath());
        comm.SetDirectWrite(true);
    }

    FakeOsCalls os;
    ManualDispatcher owner;
    PtyPair pty;
    TSioComm comm;
};

} // namespace

TEST_F(SioPort, OpensThroughThePortsLinkAndByPath)
{
    TempFolder dir;
    // The link makes the slave reachable under a ports folder, so the name template resolves to a
    // real device.
    pty.linkAs(dir.path() / "ports" / "COM1");
    comm.SetPortsFolder(dir.path() / "ports");
    comm.SetDeviceName("COM%d");
    comm.SetPortNum(1);
    // "COM%d" with port 1 names the link COM1 in that folder.
    comm.Open();
    ASSERT_TRUE(comm.Active());
    EXPECT_GE(comm.Handle(), 0);
    // Bytes written directly must reach the master unchanged.
    EXPECT_TRUE(comm.WriteText("\x10\x7B\x01\x7C\x16"));
    EXPECT_EQ(pty.readMaster(5, 10s), "\x10\x7B\x01\x7C\x16");
    comm.Close();
    EXPECT_EQ(comm.Handle(), -1);

    // After Close the same component opens again, this time by the slave's full path.
    comm.SetDeviceName(pty.slavePath());
    comm.Open();
    EXPECT_TRUE(comm.WriteText("\x0D\x11\x13\x03"));
    EXPECT_EQ(pty.readMaster(4, 10s), "\x0D\x11\x13\x03");
}

TEST_F(SioPort, EveryByteValuePassesBothWays)
{
    comm.Open();
    const std::string all = allBytes();
    ASSERT_TRUE(comm.WriteText(all));
    EXPECT_EQ(pty.readMaster(all.size(), 10s), all);
    pty.writeMaster(all);
    // ReadText returns only what is already queued, so the test first waits until all 256 bytes
    // have arrived.
    ASSERT_TRUE(waitUntil([&] { return comm.InQueCount() == 256; }));
    EXPECT_EQ(comm.ReadText(), all);
    // An empty master shows the slave did not echo what it received.
    EXPECT_EQ(pty.drainMaster(), "") << "nothing echoed";
}

TEST_F(SioPort, OpenOnAnOpenPortRaisesAndKeepsItOpen)
{
    comm.Open();
    const int fd = comm.Handle();
    // A second Open raises, keeps the same descriptor, and the port still writes.
    EXPECT_EQ(messageOf([&] { comm.Open(); }), "Can't perform this operation while port is open");
    EXPECT_EQ(comm.Handle(), fd);
    EXPECT_TRUE(comm.WriteText("ok"));
    EXPECT_EQ(pty.readMaster(2, 10s), "ok");
}

TEST_F(SioPort, MissingDevicesAreNotFound)
{
    // Whether a path or a bare name, each gives the not-found message with the name as given, and
    // no descriptor is left.
    for (const char* name : {"/dev/nonexistent", "xyz", "COM0"}) {
        comm.SetDeviceName(name);
        EXPECT_EQ(messageOf([&] { comm.Open(); }), std::string("Specified device not found (") + name + ").");
        EXPECT_EQ(comm.Handle(), -1);
    }
}

TEST_F(SioPort, HeldLockRefusesTheOpenUntilReleased)
{
    // Another holder of the device's lock makes the open fail with error 11; the same lock taken
    // afterwards by the component keeps others out.
    LockHolder other(pty.slavePath());
    EXPECT_EQ(messageOf([&] { comm.Open(); }),
              "Can't open specified device " + pty.slavePath() + " (Error 11, Resource temporarily unavailable)");
    EXPECT_EQ(comm.Handle(), -1);
    other.release();
    comm.Open();
    EXPECT_TRUE(comm.Active());
    // Our own lock keeps the next program out while we have the port.
    EXPECT_THROW(LockHolder again(pty.slavePath()), std::runtime_error);
}

TEST_F(SioPort, OpenFailuresAfterTheDescriptorLeaveNothingOpen)
{
    // Counting the entries of /proc/self/fd before and after each failure shows that the opened
    // descriptor was closed again.
    const int before = countEntries("/proc/self/fd");
    comm.SetDeviceName("/dev/null");
    // /dev/null opens but is not a terminal, so writing its settings fails with error 25.
    EXPECT_EQ(messageOf([&] { comm.Open(); }), "Error writing dcb (25), Inappropriate ioctl for device");
    EXPECT_EQ(comm.Handle(), -1);
    EXPECT_EQ(countEntries("/proc/self/fd"), before);

    // With UpdateDCB off the settings write is skipped, and the next step, setting time-outs,
    // fails the same way on /dev/null.
    comm.SetUpdateDCB(false);
    EXPECT_EQ(messageOf([&] { comm.Open(); }), "Error setting timeouts (25), Inappropriate ioctl for device");
    EXPECT_EQ(comm.Handle(), -1);
    EXPECT_EQ(countEntries("/proc/self/fd"), before);

    comm.SetUpdateDCB(true);
    comm.SetDeviceName(pty.slavePath());
    // On the pty the fake makes tcsetattr fail with EIO, giving the same message with that code.
    os.tcsetattrErrno = EIO;
    EXPECT_EQ(messageOf([&] { comm.Open(); }), "Error writing dcb (5), Input/output error");
    EXPECT_EQ(comm.Handle(), -1);
    EXPECT_EQ(countEntries("/proc/self/fd"), before);
}

TEST_F(SioPort, OpenErrorsOfTheSystemGiveTheirMessages)
{
    const struct {
        int error;
        std::string expected;
    } cases[] = {
        {ENOENT, "Specified device not found (" + pty.slavePath() + ")."},
        {ENODEV, "Specified device not found (" + pty.slavePath() + ")."},
        {ENXIO, "Specified device not found (" + pty.slavePath() + ")."},
        {EACCES, "Can't open specified device " + pty.slavePath() + " (Error 13, Permission denied)"},
        {EBUSY, "Can't open specified device " + pty.slavePath() + " (Error 16, Device or resource busy)"},
        {EIO, "Can't open specified device " + pty.slavePath() + " (Error 5, Input/output error)"},
    };
    // The three codes for a device that is not there share the not-found message; the others
    // report their code and the system's text.
    for (const auto& c : cases) {
        os.openErrno = c.error;
        EXPECT_EQ(messageOf([&] { comm.Open(); }), c.expected);
        EXPECT_EQ(comm.Handle(), -1);
    }
    // Only "%d" in the name is replaced, by the port number, 0 here, while "%s" and "%n" stay as
    // written: "/tmp/odd%s%d%n" becomes "/tmp/odd%s0%n".
    comm.SetDeviceName("/tmp/odd%s%d%n");
    os.openErrno = EACCES;
    EXPECT_EQ(messageOf([&] { comm.Open(); }),
              "Can't open specified device /tmp/odd%s0%n (Error 13, Permission denied)");
}

TEST_F(SioPort, AnyParityAndSizeOpensOnAPty)
{
    const TSioParity parities[] = {paNone, paOdd, paEven, paMark, paSpace};
    // Each parity with 7 data bits must open and leave the port active.
    for (TSioParity p : parities) {
        comm.SetParity(p);
        comm.SetDatabits(db7);
        EXPECT_NO_THROW(comm.Open()) << int(p);
        EXPECT_TRUE(comm.Active());
        comm.Close();
    }
    comm.SetParity(paEven);
    comm.SetDatabits(db8);
    comm.Open();
    // A change of parity or size alone is what a pty refuses: it must still not raise.
    for (TSioParity p : parities)
        EXPECT_NO_THROW(comm.SetParity(p)) << int(p);
    EXPECT_NO_THROW(comm.SetDatabits(db5));
    EXPECT_NO_THROW(comm.SetDatabits(db8));
    EXPECT_TRUE(comm.WriteText("still usable"));
    EXPECT_EQ(pty.readMaster(12, 10s), "still usable");
    // What a pty does keep arrives.
    comm.SetStopbits(sb2);
    comm.SetParity(paMark);
    const termios t = readTermios(pty.slaveFd());
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_NE(t.c_cflag & CMSPAR, 0u);
    EXPECT_NE(t.c_cflag & PARODD, 0u);
}

TEST_F(SioPort, GuardedSettersRaiseWhileOpenAndKeepTheirValues)
{
    comm.Open();
    const std::string open = "Can't perform this operation while port is open";
    TSioBuffers other;
    other.SetReadSize(10);
    EXPECT_EQ(messageOf([&] { comm.SetPortNum(5); }), open);
    // The refused change leaves the stored value; the port number is still 0.
    EXPECT_EQ(comm.PortNum(), 0);
    EXPECT_EQ(messageOf([&] { comm.SetDeviceName("/dev/other"); }), open);
    EXPECT_EQ(comm.DeviceName(), pty.slavePath());
    EXPECT_EQ(messageOf([&] { comm.SetMonitorEvents({}); }), open);
    // Changing the monitored events is refused, and the set stays at its default of error,
    // received character and transmit empty.
    EXPECT_EQ(comm.MonitorEvents(), TSioCommEvents({ceError, ceRxChar, ceTxEmpty}));
    EXPECT_EQ(messageOf([&] { comm.SetBuffers(other); }), open);
    EXPECT_EQ(comm.Buffers().ReadSize(), 4096);
    EXPECT_EQ(messageOf([&] { comm.SetDirectWrite(false); }), open);
    EXPECT_TRUE(comm.DirectWrite());
    EXPECT_EQ(messageOf([&] { comm.SetUpdateDCB(false); }), open);
    EXPECT_TRUE(comm.UpdateDCB());
    // The write size cannot change through the component's buffers while the port is open, so
    // Buffers() is not a detached copy for this setter.
    EXPECT_EQ(messageOf([&] { comm.Buffers().SetWriteSize(1); }), open);
    // Time-outs may change while open.
    EXPECT_NO_THROW(comm.Buffers().SetWriteTimeout(5));
    EXPECT_TRUE(comm.Active());
}

TEST_F(SioPort, SpeedChangesWhileOpenAtOnceAndWhileClosedAtTheNextOpen)
{
    comm.Open();
    // 1200 is the speed written on open when none was set.
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B1200));
    comm.SetBaudrate(br9600);
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B9600));
    comm.Close();
    // While closed the new rate is only stored; the slave keeps 9600 until the next open.
    comm.SetBaudrate(br19200);
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B9600));
    comm.Open();
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B19200));

    comm.SetUserBaudrate(4800);
    EXPECT_EQ(comm.Baudrate(), brUser);
    // User rates are read with readOutputSpeed2 rather than slaveSpeed, and setting one makes
    // Baudrate report brUser.
    EXPECT_EQ(readOutputSpeed2(pty.slaveFd()), 4800u);
    comm.SetBaudrate(br9600);
    // Choosing a named rate clears the user rate back to 0.
    EXPECT_EQ(comm.UserBaudrate(), 0);
    EXPECT_EQ(readOutputSpeed2(pty.slaveFd()), 9600u);

    for (const auto& [member, rate] :
         {std::pair {br14400, 14400u}, {br56000, 56000u}, {br128000, 128000u}, {br256000, 256000u}}) {
        comm.SetBaudrate(member);
        EXPECT_EQ(readOutputSpeed2(pty.slaveFd()), rate);
    }
    comm.SetUserBaudrate(31250);
    EXPECT_EQ(readOutputSpeed2(pty.slaveFd()), 31250u);
    // Back to a POSIX rate from a BOTHER one, with the raw flags still in place.
    comm.SetBaudrate(br2400);
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B2400));
    EXPECT_EQ(readTermios(pty.slaveFd()).c_lflag & ICANON, 0u);
}

TEST_F(SioPort, ZeroSpeedRaisesAndKeepsTheLine)
{
    comm.SetBaudrate(br9600);
    comm.Open();
    // Zero and negative user rates are refused with EINVAL's message, and the line keeps 9600 and
    // stays open.
    EXPECT_EQ(messageOf([&] { comm.SetUserBaudrate(0); }), "Error writing dcb (22), Invalid argument");
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B9600));
    EXPECT_EQ(messageOf([&] { comm.SetUserBaudrate(-300); }), "Error writing dcb (22), Invalid argument");
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B9600));
    EXPECT_TRUE(comm.Active());
    comm.Close();
    // The refused rate stays stored, so the next open fails the same way and leaves no descriptor.
    EXPECT_EQ(messageOf([&] { comm.Open(); }), "Error writing dcb (22), Invalid argument");
    EXPECT_EQ(comm.Handle(), -1);
}

TEST_F(SioPort, WithoutUpdateDcbTheDeviceKeepsItsSettings)
{
    // The slave is set to 2400 outside the component to see whether the component overwrites it.
    termios t = readTermios(pty.slaveFd());
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);
    ASSERT_EQ(tcsetattr(pty.slaveFd(), TCSANOW, &t), 0);
    comm.SetUpdateDCB(false);
    comm.SetBaudrate(br9600);
    comm.Open();
    // With UpdateDCB off neither the open nor a later SetBaudrate writes the speed.
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B2400));
    comm.SetBaudrate(br19200);
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B2400));
}

TEST_F(SioPort, ReadTextGivesWhatIsQueuedWithoutWaiting)
{
    // A read time-out of 10 s is set, yet the reads below must return at once; under 2 s shows
    // they did not wait it out.
    comm.Buffers().SetReadTimeout(10000);
    comm.Open();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(comm.ReadText(), "");
    char b[8];
    EXPECT_EQ(comm.Read(b, sizeof b), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "reads must not wait for data";

    pty.writeMaster("abc");
    ASSERT_TRUE(waitUntil([&] { return comm.InQueCount() == 3; }));
    // Three queued bytes come out in one call, and a second call finds nothing left.
    EXPECT_EQ(comm.ReadText(), "abc");
    EXPECT_EQ(comm.ReadText(), "");
}

TEST_F(SioPort, ReadTextHoldsExactlyTheBytesRead)
{
    comm.Open();
    pty.writeMaster("0123456789");
    ASSERT_TRUE(waitUntil([&] { return comm.InQueCount() == 10; }));
    // The fake caps each read call at 4 bytes. ReadText returns exactly what one call gave and
    // does not loop to collect the rest, so 10 bytes take three calls: 4, 4 and 2.
    os.readLimit = 4;
    EXPECT_EQ(comm.ReadText(), "0123");
    EXPECT_EQ(comm.ReadText(), "4567");
    os.readLimit = 100;
    EXPECT_EQ(comm.ReadText(), "89");
}

TEST_F(SioPort, AClosedPortRaisesNothing)
{
    char b[4] = {};
    EXPECT_EQ(comm.Write("abc", 3), 0);
    EXPECT_EQ(comm.Read(b, 4), 0);
    EXPECT_EQ(comm.InQueCount(), 0);
    EXPECT_EQ(comm.ReadText(), "");
    // An empty text counts as written even on a closed port; any non-empty write fails.
    EXPECT_TRUE(comm.WriteText(""));
    EXPECT_FALSE(comm.WriteText("x"));
    EXPECT_FALSE(comm.WriteChar('x'));
    EXPECT_FALSE(comm.CheckLineErrors());
    std::uint32_t errors = 7;
    // The status is filled with non-zero values first, so zeros afterwards show that GetComStat
    // cleared it.
    TSioComStat stat {1, 2, 3};
    comm.GetComStat(errors, stat);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(stat.cbInQue + stat.cbOutQue + stat.Flags, 0u);
    EXPECT_NO_THROW(comm.PurgeRead());
    EXPECT_NO_THROW(comm.PurgeReadWrite());
    EXPECT_NO_THROW(comm.Close());
    // The fake's counters show that no write or flush reached the system while closed.
    EXPECT_EQ(os.writeCalls.load(), 0);
    EXPECT_EQ(os.tcflushCalls.load(), 0);
}

TEST_F(SioPort, ClosingADescriptorClosedAlreadyCompletes)
{
    comm.SetMonitorEvents({});
    comm.Open();
    ::close(comm.Handle());
    EXPECT_NO_THROW(comm.Close());
    EXPECT_EQ(comm.Handle(), -1);
}

TEST_F(SioPort, DirectWriteOnAStalledLineGivesZeroAndSendsNothingLater)
{
    comm.FlowControl().SetXonXoffOut(true);
    comm.Buffers().SetWriteTimeout(300);
    comm.Open();
    // With XON/XOFF output on, the byte the master sends stops the slave's output until
    // outputStopped reports no room to write.
    pty.writeMaster("\x13");
    ASSERT_TRUE(waitUntil([&] { return outputStopped(pty); }));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(comm.WriteText(std::string(100, 'F')));
    const auto took = std::chrono::steady_clock::now() - start;
    // The write fails only after at least its 300 ms time-out, and it ends with an output flush.
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 300ms + 10s);
    EXPECT_EQ(os.tcflushQueue.load(), TCOFLUSH);

    // After XON only 'Z' arrives, so the flush dropped every byte of the stalled frame.
    pty.writeMaster("\x11");
    ASSERT_TRUE(waitUntil([&] { return !outputStopped(pty); }));
    EXPECT_TRUE(comm.WriteChar('Z'));
    EXPECT_EQ(pty.readMaster(1, 10s), "Z") << "nothing of the timed-out frame goes out after XON";
}

TEST_F(SioPort, ADirectWriteEndsOnceItsBytesHaveLeftAndFailsWhenTheyDoNotInTime)
{
    comm.SetMonitorEvents({});
    comm.Buffers().SetWriteTimeout(300);
    comm.Open();

    // A slow line: 40 bytes still to go out, 10 fewer at each look.
    os.outQueue = 40;
    os.outQueueStep = 10;
    EXPECT_TRUE(comm.WriteText(std::string(40, 'A')));
    EXPECT_EQ(os.outQueue.load(), 0) << "the write returned with bytes still queued";
    EXPECT_EQ(os.outQueueLooks.load(), 5);
    EXPECT_EQ(os.tcflushCalls.load(), 0);
    EXPECT_EQ(pty.readMaster(40, 10s), std::string(40, 'A'));

    // A line that never takes its bytes: the write fails after its time-out, and what is
    // still queued goes, so that no half frame follows later.
    os.outQueue = 5;
    os.outQueueStep = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(comm.WriteText("BBBBB"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(os.tcflushQueue.load(), TCOFLUSH);
    EXPECT_FALSE(comm.WriteChar('C'));

    // Taken at last: the next write goes through.
    os.outQueue = -1;
    EXPECT_TRUE(comm.WriteChar('D'));
}

TEST_F(SioPort, CloseEndsAWriteWaitingForItsBytesToLeave)
{
    comm.SetMonitorEvents({});
    comm.Buffers().SetWriteTimeout(60000);
    comm.Open();
    os.outQueue = 5;   // never taken
    std::atomic<int> written {-1};
    // The writer would wait up to 60 s; outQueueLooks going above zero shows it is inside that
    // wait before Close starts.
    std::thread writer([&] { written = comm.WriteText("BBBBB") ? 1 : 0; });
    EXPECT_TRUE(waitUntil([&] { return os.outQueueLooks.load() > 0; })) << "the write waits";
    std::atomic<bool> closed {false};
    std::thread closer([&] {
        comm.Close();
        closed = true;
    });
    // Far less than the write's time-out: the close does not wait it out.
    const bool done = waitUntil([&] { return closed.load() && written.load() >= 0; }, 30s);
    closer.join();
    writer.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(written.load(), 0);
    EXPECT_FALSE(comm.Active());
}

// 8 data bits with even parity and one stop bit: 11 bits a character.
constexpr std::uint32_t EvenParityBits = 11;

// Milliseconds the line needs to send the bytes at 11 bits each, rounded up. Example: 40 bytes at
// 300 baud give 440000 / 300 = 1466.7, so 1467 ms.
std::uint32_t lineMs(std::uint32_t rate, std::size_t bytes)
{
    return static_cast<std::uint32_t>((bytes * EvenParityBits * 1000 + rate - 1) / rate);
}

std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('A' + i % 26);
    return s;
}

// Configures a port built on a PacedLineOs the same way the fixture's port is configured, but with
// even parity to match EvenParityBits and no monitored events. The tick source captures os by
// reference, so the line must outlive the port.
void setUpPacedPort(TSioComm& comm, PacedLineOs& os, const PtyPair& pty, TSioBaudrate rate)
{
    comm.SetDeviceName(pty.slavePath());
    comm.SetDirectWrite(true);
    comm.SetMonitorEvents({});
    comm.SetBaudrate(rate);
    comm.SetParity(paEven);
    comm.SetTickSource([&os] { return os.now.load(); });
}

TEST_F(SioPort, ADirectWriteOnAMovingSlowLineWaitsForTheLineAndGoesOutWhole)
{
    // The default WriteTimeout of 1000 ms: at 300 baud anything beyond 27 bytes takes longer
    // to send, and must still go out.
    const struct {
        TSioBaudrate rate;
        std::uint32_t bps;
        std::size_t bytes;
    } cases[] = {{br300, 300, 17},   {br300, 300, 33},   {br300, 300, 40},  {br300, 300, 200},
                 {br300, 300, 250},  {br300, 300, 261},  {br2400, 2400, 40}, {br2400, 2400, 261},
                 {br2400, 2400, 2000}};
    // Each case gets a new line, dispatcher and port, and its bytes are read off the shared pty
    // before the next case. Example: 200 bytes at 300 baud need lineMs = 7334 ms, far past the
    // time-out. The write must take that long, within 10 ms, report every byte sent, and cut
    // nothing.
    for (const auto& c : cases) {
        // Labels any failure with the case's rate and byte count.
        SCOPED_TRACE(std::to_string(c.bps) + " baud, " + std::to_string(c.bytes) + " bytes");
        PacedLineOs line(c.bps, EvenParityBits);
        ManualDispatcher dispatcher;
        TSioComm port(dispatcher, &line);
        setUpPacedPort(port, line, pty, c.rate);
        port.Open();
        const std::string data = pattern(c.bytes);
        const std::uint32_t start = line.now.load();
        const bool written = port.WriteText(data);
        EXPECT_TRUE(written);
        const std::uint32_t took = line.now.load() - start;
        EXPECT_EQ(line.sent(), c.bytes) << "the write returned before its bytes had left";
        EXPECT_EQ(line.cut(), 0u);
        EXPECT_EQ(line.tcflushCalls.load(), 0);
        EXPECT_GE(took, lineMs(c.bps, c.bytes));
        EXPECT_LE(took, lineMs(c.bps, c.bytes) + 10);
        if (written) {
            EXPECT_EQ(pty.readMaster(data.size(), 10s), data);
        }
    }
}

TEST_F(SioPort, ADirectWriteOnALineThatStopsFailsAfterItsTimeAndClearsWhatIsLeft)
{
    PacedLineOs line(300, EvenParityBits);
    TSioComm port(owner, &line);
    setUpPacedPort(port, line, pty, br300);
    port.Open();
    // The line takes 10 of 40 bytes and stops: the write is given the line's time for all 40
    // and the WriteTimeout, then fails, and the 30 bytes still queued go.
    line.stopAfter = 10;
    // The line gets 10 of the 40 bytes out and stops. The bound is 1000 ms of time-out plus
    // lineMs(300, 40) = 1467, so 2467 ms; the write must fail within 10 ms of it, with 10 bytes
    // sent and 30 cut by an output flush.
    const std::uint32_t bound = 1000 + lineMs(300, 40);
    const std::uint32_t start = line.now.load();
    EXPECT_FALSE(port.WriteText(pattern(40)));
    const std::uint32_t took = line.now.load() - start;
    EXPECT_GE(took, bound);
    EXPECT_LE(took, bound + 10);
    EXPECT_EQ(line.sent(), 10u);
    EXPECT_EQ(line.cut(), 30u);
    EXPECT_EQ(line.tcflushQueue.load(), TCOFLUSH);
}

TEST_F(SioPort, CloseEndsADirectWriteWaitingForRoomAtOnce)
{
    // A far end that stops the line (XOFF) and a clock that stands still: only Close can end
    // the wait for room in the output buffer.
    PacedLineOs line(1200, EvenParityBits);
    TSioComm port(owner, &line);
    setUpPacedPort(port, line, pty, br1200);
    port.FlowControl().SetXonXoffOut(true);
    port.Buffers().SetWriteTimeout(5000);
    port.Open();
    // XOFF stops the slave's output. The wait for room polls a descriptor, which does not move the
    // clock, so the write's time-out never comes on its own.
    pty.writeMaster("\x13");
    ASSERT_TRUE(waitUntil([&] { return outputStopped(pty); }));

    auto writer = std::async(std::launch::async, [&] { return port.Write(pattern(100).data(), 100); });
    ASSERT_TRUE(waitUntil([&] { return line.roomPolls.load() > 0; })) << "the write waits for room";
    auto closer = std::async(std::launch::async, [&] { port.Close(); });
    // Close must be done within 5 s of real time.
    const bool closed = closer.wait_for(5s) == std::future_status::ready;
    // Let the clock run, so that a write that did not give up ends at its time-out.
    line.now += 1000000;
    // The clock jump has let any write still waiting reach its time-out, so these get calls
    // return. The write gives 0 bytes.
    closer.get();
    EXPECT_TRUE(closed) << "Close waited for the write's time-out";
    EXPECT_EQ(writer.get(), 0);
    EXPECT_FALSE(port.Active());
}

TEST_F(SioPort, APurgeKeepsTheBytesThatHaveLeftForAFarEndThatReadsLate)
{
    comm.Open();
    // Frames of 1000 bytes, each followed by a purge as before the next exchange; the far
    // end reads them all only afterwards (its queue holds 4 KiB, the line keeps the rest).
    std::string sent;
    // Five frames of 1000 bytes make 5000 bytes, more than the far end's 4096-byte queue. All of
    // them must still arrive, so a purge right after a write does not drop bytes already handed to
    // the line.
    for (char c = 'a'; c < 'f'; ++c) {
        const std::string frame(1000, c);
        ASSERT_TRUE(comm.WriteText(frame));
        comm.PurgeReadWrite();
        sent += frame;
    }
    EXPECT_EQ(pty.readMaster(sent.size(), 10s), sent);
}

TEST_F(SioPort, PurgesClearTheirQueues)
{
    comm.Open();
    pty.writeMaster("abc");
    ASSERT_TRUE(waitUntil([&] { return comm.InQueCount() == 3; }));
    // A read purge flushes input only and empties the input count.
    comm.PurgeRead();
    EXPECT_EQ(os.tcflushQueue.load(), TCIFLUSH);
    EXPECT_EQ(comm.InQueCount(), 0);
    // Output still queued is cleared; with none queued only the input is.
    os.outQueue = 9;
    comm.PurgeReadWrite();
    EXPECT_EQ(os.tcflushQueue.load(), TCIOFLUSH);
    comm.Purge(PURGE_TXCLEAR);
    EXPECT_EQ(os.tcflushQueue.load(), TCOFLUSH);
    // With an empty output queue a full purge flushes input only, and a transmit clear makes no
    // call at all.
    os.outQueue = 0;
    comm.PurgeReadWrite();
    EXPECT_EQ(os.tcflushQueue.load(), TCIFLUSH);
    int flushes = os.tcflushCalls.load();
    comm.Purge(PURGE_TXCLEAR);
    EXPECT_EQ(os.tcflushCalls.load(), flushes) << "an empty output queue has nothing to clear";
    flushes = os.tcflushCalls.load();
    comm.Purge(PURGE_TXABORT | PURGE_RXABORT);
    EXPECT_EQ(os.tcflushCalls.load(), flushes) << "the abort bits have nothing to end";
}

TEST_F(SioPort, FailuresOfTheSystemCallsGiveTheirMessages)
{
    comm.Open();
    char b[4];
    const struct {
        const char* name;
        // The member is a reference, so setting c.error through the const array element changes
        // the fake's own errno field.
        std::atomic<int>& error;
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {"read", os.readErrno, [&] { comm.Read(b, 4); }, "Read error (5), Input/output error"},
        {"write", os.writeErrno, [&] { comm.WriteText("x"); }, "Write error (5), Input/output error"},
        {"FIONREAD", os.fionreadErrno, [&] { comm.InQueCount(); }, "Error retrieving statistics (5), Input/output error"},
        {"tcflush", os.tcflushErrno, [&] { comm.PurgeRead(); }, "Error clearing buffers (5), Input/output error"},
        {"tcsetattr", os.tcsetattrErrno, [&] { comm.SetParity(paOdd); }, "Error writing dcb (5), Input/output error"},
    };
    // Each failure must give its message, and the same call must succeed once the errno is
    // cleared.
    for (const auto& c : cases) {
        c.error = EIO;
        EXPECT_EQ(messageOf(c.call), c.expected) << c.name;
        c.error = 0;
        EXPECT_NO_THROW(c.call()) << c.name;
    }
    // EAGAIN on read means no data: Read gives 0 and raises nothing.
    os.readErrno = EAGAIN;
    EXPECT_EQ(comm.Read(b, 4), 0) << "nothing there is no error";
    os.readErrno = 0;
    EXPECT_TRUE(comm.Active());
}

TEST_F(SioPort, HangUpEndsWritesWithAnErrorAndReadsWithNothing)
{
    comm.SetMonitorEvents({});
    comm.Open();
    // Closing the master hangs up the slave: writes then raise EIO's message, and reads give 0.
    pty.closeMaster();
    EXPECT_EQ(messageOf([&] { comm.WriteText("x"); }), "Write error (5), Input/output error");
    char b[4];
    EXPECT_EQ(comm.Read(b, 4), 0);
}

TEST_F(SioPort, LoadedOpensOnlyWithAutoOpenAndDestroyingClosesWithoutOnClose)
{
    // Without AutoOpen, Loaded leaves the port closed.
    comm.Loaded();
    EXPECT_FALSE(comm.Active());
    int closes = 0;
    const int fds = countEntries("/proc/self/fd");
    {
        TSioComm second(owner, &os);
        second.SetDeviceName(pty.slavePath());
        second.SetAutoOpen(true);
        second.OnClose = [&](TSioComm&) { ++closes; };
        // With AutoOpen, Loaded opens the port, which adds a descriptor.
        second.Loaded();
        EXPECT_TRUE(second.Active());
        EXPECT_GT(countEntries("/proc/self/fd"), fds);
    }
    // Destroying the open component closed its descriptor without calling OnClose.
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(countEntries("/proc/self/fd"), fds);
    // The first component can now open the same device, so the lock was released along with the
    // destroyed component's descriptor.
    comm.Open();
    EXPECT_TRUE(comm.Active()) << "the lock went with the destroyed component's descriptor";
}
