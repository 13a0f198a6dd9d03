// Kept apart: the kernel's terminal header cannot meet the C library's.
#include "PtyPair.h"

#include <asm/termios.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace kx::test {

bool ReadLineSettings(int masterFd, LineSettings& out) {
    // On a pseudo-terminal master the terminal ioctls act on the slave.
    termios2 t{};
    if (ioctl(masterFd, TCGETS2, &t) < 0) return false;
    out.Speed = t.c_ospeed;
    out.DataBits = (t.c_cflag & CSIZE) == CS8 ? 8 : (t.c_cflag & CSIZE) == CS7 ? 7 : 0;
    out.ParityOn = t.c_cflag & PARENB;
    out.ParityOdd = t.c_cflag & PARODD;
    out.ParitySticky = t.c_cflag & CMSPAR;
    out.TwoStopBits = t.c_cflag & CSTOPB;
    out.RtsCts = t.c_cflag & CRTSCTS;
    out.XonXoffOut = t.c_iflag & IXON;
    out.XonXoffIn = t.c_iflag & IXOFF;
    out.ParityCheck = t.c_iflag & INPCK;
    out.Raw = !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_oflag & OPOST) && !(t.c_iflag & ICRNL);
    return true;
}

}  // namespace kx::test
