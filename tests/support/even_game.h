// The even game's board as a person writes it down in CSA: its nine rows,
// without the side to move. Written out by hand, so that a test checks the
// writers and readers of positions against it and not against themselves.
#ifndef KIV_TESTS_SUPPORT_EVEN_GAME_H
#define KIV_TESTS_SUPPORT_EVEN_GAME_H

#include <string>

namespace kiv::test {

inline const std::string EVEN_GAME_ROWS =
    "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\n"
    "P2 * -HI *  *  *  *  * -KA * \n"
    "P3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n"
    "P4 *  *  *  *  *  *  *  *  * \n"
    "P5 *  *  *  *  *  *  *  *  * \n"
    "P6 *  *  *  *  *  *  *  *  * \n"
    "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU\n"
    "P8 * +KA *  *  *  *  * +HI * \n"
    "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n";

}  // namespace kiv::test

#endif
