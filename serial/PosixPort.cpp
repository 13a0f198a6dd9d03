// Only the kernel's terminal header is used here: termios2 carries any rate
// (BOTHER), and it cannot be mixed with the C library's <termios.h>.
#include "PosixPort.h"

#include "PortUsers.h"

#include <asm/termios.h>
#include <linux/serial.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace kx {

namespace {
static_assert(sizeof(termios2) <= sizeof(TSavedPortState::Raw));

int Errno(int rc) { return rc < 0 ? errno : 0; }

// TIOCGICOUNT's record; declared here as <linux/serial.h> would pull in the
// conflicting terminal header.
struct IcountRecord {
    int cts, dsr, rng, dcd, rx, tx, frame, overrun, parity, brk, buf_overrun;
    int reserved[9];
};
// USB adapters hold received bytes back for a latency timer (16 ms on FTDI
// chips); with one reply awaited per block that costs a quarter of the line
// rate. Drivers that know the flag drop the timer; the others refuse, and
// the port is used as it is. True when this open set the flag.
bool RequestLowLatency(int f) {
    serial_struct info{};
    if (ioctl(f, TIOCGSERIAL, &info) < 0) return false;
    if (info.flags & ASYNC_LOW_LATENCY) return false;
    info.flags |= ASYNC_LOW_LATENCY;
    return ioctl(f, TIOCSSERIAL, &info) == 0;
}

// The driver keeps the flag after the last close (FTDI's timer stays at
// 1 ms until a replug): only the flag is taken back, so a change someone
// else made to the line meanwhile is kept.
void EndLowLatency(int f) {
    serial_struct info{};
    if (ioctl(f, TIOCGSERIAL, &info) < 0) return;
    if (!(info.flags & ASYNC_LOW_LATENCY)) return;
    info.flags &= ~ASYNC_LOW_LATENCY;
    ioctl(f, TIOCSSERIAL, &info);
}
}  // namespace

int PortOpen(const std::string& path, int& fd, TSavedPortState& saved) {
    fd = -1;
    saved = {};
    int f = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) return errno;
    // A serial device must not be shared. flock comes first: of two of us
    // starting at once exactly one gets it, and the other never touches the
    // line's flags. TIOCEXCL keeps out other opens (except privileged
    // ones); a line another program made exclusive is busy for us too,
    // also as root, whose open the kernel lets through.
    if (::flock(f, LOCK_EX | LOCK_NB) < 0) {
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(f);
        return err;
    }
    termios2 tio{};
    if (ioctl(f, TCGETS2, &tio) < 0) {
        int err = errno;  // not a terminal
        ::close(f);
        return err;
    }
    int exclusive = 0;
    if (ioctl(f, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        ::close(f);
        return EBUSY;
    }
    // A program that shares without a claim (a getty, a terminal program
    // without flock or TIOCEXCL) is a user all the same.
    if (OtherPortUser(path, ::getpid())) {
        ::close(f);
        return EBUSY;
    }
    if (ioctl(f, TIOCEXCL) < 0) {
        int err = errno;
        ::close(f);
        return err;
    }
    std::memcpy(saved.Raw.data(), &tio, sizeof tio);
    saved.Valid = true;
    saved.ExclusiveSet = true;

    // Raw: no line editing, no translation, reads return at once.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (ioctl(f, TCSETS2, &tio) < 0) {
        int err = errno;
        ioctl(f, TIOCNXCL);
        ::close(f);
        saved = {};
        return err;
    }
    saved.LowLatencySet = RequestLowLatency(f);
    // A late reply to an earlier run must not be taken as this run's.
    ioctl(f, TCFLSH, TCIFLUSH);
    fd = f;
    return 0;
}

int PortClose(int fd, const TSavedPortState& saved) {
    // Best effort, as below: the device may be gone.
    if (saved.LowLatencySet) EndLowLatency(fd);
    if (saved.Valid) {
        termios2 tio{};
        std::memcpy(&tio, saved.Raw.data(), sizeof tio);
        ioctl(fd, TCSETS2, &tio);  // best effort: the device may be gone
    }
    if (saved.ExclusiveSet) ioctl(fd, TIOCNXCL);
    return Errno(::close(fd));
}

int PortApplySettings(int fd, const TDeviceSettings& dcb) {
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) < 0) return errno;

    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | CREAD | CLOCAL;
    tio.c_ispeed = dcb.BaudRate;
    tio.c_ospeed = dcb.BaudRate;

    tio.c_cflag |= dcb.ByteSize == 8 ? CS8 : CS7;
    switch (dcb.Parity) {
    case paNone: break;
    case PaOdd: tio.c_cflag |= PARENB | PARODD; break;
    case paEven: tio.c_cflag |= PARENB; break;
    case paMark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case paSpace: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    if (dcb.StopBits == st2bit) tio.c_cflag |= CSTOPB;

    tio.c_iflag &= ~(INPCK | IGNPAR | IXON | IXOFF);
    if (dcb.fParity && dcb.Parity != paNone) tio.c_iflag |= INPCK;
    // The kernel drives RTS with CTS flow control; it has no DSR/DTR flow
    // control, so that mode leaves the lines to the program.
    if (dcb.fOutxCtsFlow || dcb.fRtsHandshake) tio.c_cflag |= CRTSCTS;
    if (dcb.fOutX) tio.c_iflag |= IXON;
    if (dcb.fInX) tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = dcb.XonChar;
    tio.c_cc[VSTOP] = dcb.XoffChar;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return Errno(ioctl(fd, TCSETS2, &tio));
}

int PortPurge(int fd) { return Errno(ioctl(fd, TCFLSH, TCIOFLUSH)); }

int PortPurgeInput(int fd) { return Errno(ioctl(fd, TCFLSH, TCIFLUSH)); }

int PortOutQueue(int fd, std::size_t& count) {
    int out = 0;
    if (ioctl(fd, TIOCOUTQ, &out) < 0) return errno;
    count = static_cast<std::size_t>(out);
    return 0;
}

int PortSetModemLine(int fd, TModemLine line, bool on) {
    int bits = line == TModemLine::RTS ? TIOCM_RTS : TIOCM_DTR;
    return Errno(ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits));
}

int PortModemStatus(int fd, TModemStatus& status) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) < 0) return errno;
    status.Cts = bits & TIOCM_CTS;
    status.Dsr = bits & TIOCM_DSR;
    status.Rlsd = bits & TIOCM_CD;
    status.Ring = bits & TIOCM_RI;
    return 0;
}

int PortBreakCount(int fd, unsigned& breaks) {
    IcountRecord ic{};
    if (ioctl(fd, TIOCGICOUNT, &ic) < 0) return errno;
    breaks = static_cast<unsigned>(ic.brk);
    return 0;
}

int PortQueueStatus(int fd, TQueueStatus& status) {
    int in = 0, out = 0;
    if (ioctl(fd, FIONREAD, &in) < 0) return errno;
    if (ioctl(fd, TIOCOUTQ, &out) < 0) return errno;
    status.cbInQue = static_cast<std::uint32_t>(in);
    status.cbOutQue = static_cast<std::uint32_t>(out);
    return 0;
}

int PortInQueue(int fd, std::size_t& count) {
    int in = 0;
    if (ioctl(fd, FIONREAD, &in) < 0) return errno;
    count = static_cast<std::size_t>(in);
    return 0;
}

long PortRead(int fd, void* buf, std::size_t len) {
    for (;;) {
        ssize_t n = ::read(fd, buf, len);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? -EAGAIN : -errno;
    }
}

long PortWrite(int fd, const void* buf, std::size_t len) {
    for (;;) {
        ssize_t n = ::write(fd, buf, len);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? -EAGAIN : -errno;
    }
}

}  // namespace kx
