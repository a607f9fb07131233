/*
 * Turns cell numbers into texts: cell 9 gives "300" and "t2v3.mht".
 */
#include "Rules.h"

namespace game {

std::string priceCaption(int cell)
{
    return std::to_string(price(cell));
}

std::string pageName(int cell)
{
    return "t" + std::to_string(rowOf(cell) + 1) + "v" + std::to_string(columnOf(cell)) + ".mht";
}

} // namespace game
