// The EUC-JP words of the kanji notations: side marks, square names, piece
// names, qualifiers and marks of move text, and header words of the KI2 and
// Kakinoki formats. Two bytes per full-width character.
#ifndef KIV_RECORD_KANJI_H
#define KIV_RECORD_KANJI_H

#include <string>

namespace kiv::record::kanji {

inline const std::string BLACK_MARK = "\xa2\xa5";  // ▲
inline const std::string WHITE_MARK = "\xa2\xa4";  // △
inline const std::string SPACE = "\xa1\xa1";  // 　
inline const std::string DOT = "\xa1\xa6";  // ・
inline const std::string COLON = "\xa1\xa7";  // ：
inline const std::string FILE_1 = "\xa3\xb1";  // １
inline const std::string FILE_2 = "\xa3\xb2";  // ２
inline const std::string FILE_3 = "\xa3\xb3";  // ３
inline const std::string FILE_4 = "\xa3\xb4";  // ４
inline const std::string FILE_5 = "\xa3\xb5";  // ５
inline const std::string FILE_6 = "\xa3\xb6";  // ６
inline const std::string FILE_7 = "\xa3\xb7";  // ７
inline const std::string FILE_8 = "\xa3\xb8";  // ８
inline const std::string FILE_9 = "\xa3\xb9";  // ９
inline const std::string RANK_1 = "\xb0\xec";  // 一
inline const std::string RANK_2 = "\xc6\xf3";  // 二
inline const std::string RANK_3 = "\xbb\xb0";  // 三
inline const std::string RANK_4 = "\xbb\xcd";  // 四
inline const std::string RANK_5 = "\xb8\xde";  // 五
inline const std::string RANK_6 = "\xcf\xbb";  // 六
inline const std::string RANK_7 = "\xbc\xb7";  // 七
inline const std::string RANK_8 = "\xc8\xac";  // 八
inline const std::string RANK_9 = "\xb6\xe5";  // 九
inline const std::string RIGHT = "\xb1\xa6";  // 右
inline const std::string LEFT = "\xba\xb8";  // 左
inline const std::string UP = "\xbe\xe5";  // 上
inline const std::string DOWN = "\xb2\xbc";  // 下
inline const std::string STRAIGHT = "\xc4\xbe";  // 直
inline const std::string SIDEWAYS = "\xb4\xf3";  // 寄
inline const std::string BACK = "\xb0\xfa";  // 引
inline const std::string FORWARD = "\xb9\xd4";  // 行
inline const std::string SAME = "\xc6\xb1";  // 同
inline const std::string PROMOTE = "\xc0\xae";  // 成
inline const std::string NOT_PROMOTE = "\xc9\xd4\xc0\xae";  // 不成
inline const std::string DROP = "\xc2\xc7";  // 打
inline const std::string PAWN = "\xca\xe2";  // 歩
inline const std::string PPAWN = "\xa4\xc8";  // と
inline const std::string LANCE = "\xb9\xe1";  // 香
inline const std::string PLANCE = "\xb0\xc9";  // 杏
inline const std::string PLANCE_PAIR = "\xc0\xae\xb9\xe1";  // 成香
inline const std::string KNIGHT = "\xb7\xcb";  // 桂
inline const std::string PKNIGHT = "\xb7\xbd";  // 圭
inline const std::string PKNIGHT_PAIR = "\xc0\xae\xb7\xcb";  // 成桂
inline const std::string SILVER = "\xb6\xe4";  // 銀
inline const std::string PSILVER = "\xc1\xb4";  // 全
inline const std::string PSILVER_PAIR = "\xc0\xae\xb6\xe4";  // 成銀
inline const std::string GOLD = "\xb6\xe2";  // 金
inline const std::string BISHOP = "\xb3\xd1";  // 角
inline const std::string PBISHOP = "\xc7\xcf";  // 馬
inline const std::string ROOK = "\xc8\xf4";  // 飛
inline const std::string PROOK = "\xce\xb6";  // 龍
inline const std::string PROOK_VARIANT = "\xce\xb5";  // 竜
inline const std::string KING = "\xb6\xcc";  // 玉
inline const std::string BLACK_PLAYER = "\xc0\xe8\xbc\xea";  // 先手
inline const std::string WHITE_PLAYER = "\xb8\xe5\xbc\xea";  // 後手
inline const std::string BLACK_HAND = "\xc0\xe8\xbc\xea\xbb\xfd\xb6\xf0";  // 先手持駒
inline const std::string WHITE_HAND = "\xb8\xe5\xbc\xea\xbb\xfd\xb6\xf0";  // 後手持駒
inline const std::string HANDICAP = "\xbc\xea\xb9\xe7\xb3\xe4";  // 手合割
inline const std::string PASS = "\xa5\xd1\xa5\xb9";  // パス
inline const std::string OPENING = "\xc0\xef\xb7\xbf";  // 戦型
inline const std::string RESIGN = "\xc5\xea\xce\xbb";  // 投了
inline const std::string VARIATION = "\xca\xd1\xb2\xbd";  // 変化
// Words real records use beside the ones above: the even game in a
// handicap header, and the king as the first player's king is often written.
inline const std::string EVEN_GAME = "\xca\xbf\xbc\xea";  // 平手
inline const std::string KING_VARIANT = "\xb2\xa6";  // 王

}  // namespace kiv::record::kanji

#endif
