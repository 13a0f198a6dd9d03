// Qt keys as the virtual-key codes the handlers test.
#pragma once

#include <Qt>

namespace kx {

// 0 for keys without a code here.
unsigned short VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace kx
