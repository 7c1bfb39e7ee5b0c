#include "tools/table_skin/skin_manifest.h"

#include <deque>
#include <string>
#include <vector>

#include "panels/emoticon_code_table.h"
#include "tools/table_skin/skin_text.h"

namespace {

using K = SkinKind;
constexpr SkinPack F = SkinPack::frame;
constexpr SkinPack C = SkinPack::common;

// The table's colours: green felt, dark wood for the frame, gold trim.
constexpr uint32_t kWood = 0x1E3C5A;     // a dark brown
constexpr uint32_t kWoodDark = 0x10202E;
constexpr uint32_t kGold = 0x40B8E8;
constexpr uint32_t kFelt = 0x2E6A1E;     // a deep green
constexpr uint32_t kFeltLight = 0x3C8428;
constexpr uint32_t kBlue = 0xA05A28;     // a button blue
constexpr uint32_t kRed = 0x2828B4;
constexpr uint32_t kGreen = 0x3C9A3C;
constexpr uint32_t kPaper = 0xE8F4F6;
constexpr uint32_t kInk = 0x202020;
constexpr uint32_t kWhite = 0xFFFFFF;
// The boards the table window writes light text on (white, pale green and
// gold): a night blue.
constexpr uint32_t kNight = 0x4A2E18;

// Names and captions are GBK (the build's narrow literals).
constexpr SkinRow kPictures[] = {
    // ---- the window's frame -------------------------------------------------
    {"Frame_Top", K::bar, 256, 25, 1, kWood, kWoodDark, "", F},
    {"Frame_Left", K::border, 4, 32, 1, kWood, kGold, "", F},
    {"Frame_Right", K::border, 4, 32, 1, kWood, kGold, "", F},
    {"Frame_Bottom", K::border, 32, 4, 1, kWood, kGold, "", F},
    {"FramePatternLeft", K::ornament, 200, 25, 1, kWoodDark, kGold, "", F},
    {"FramePatternMiddle", K::ornament, 180, 25, 1, kWoodDark, kGold, "Tavrel", F},
    {"FramePatternRight", K::ornament, 240, 25, 1, kWoodDark, kGold, "", F},
    {"GameIcon", K::icon, 18, 18, 1, kGold, kWoodDark, "T", F},
    {"btnFrameClose", K::button, 24, 20, 0, kRed, kWhite, "×", F},
    {"btnFrameFit", K::button, 24, 20, 0, kBlue, kWhite, "回", F},
    {"btnFrameMax", K::button, 24, 20, 0, kBlue, kWhite, "口", F},
    {"btnFrameMin", K::button, 24, 20, 0, kBlue, kWhite, "－", F},
    {"btnSet2", K::button, 40, 20, 0, kBlue, kWhite, "设置", F},
    {"btnHelp2", K::button, 40, 20, 0, kBlue, kWhite, "帮助", F},
    {"btnShop2", K::button, 40, 20, 0, kBlue, kWhite, "商城", F},
    // ---- the table ------------------------------------------------------------
    {"TablePatten", K::tile, 128, 128, 1, kFelt, kFeltLight, "", F},
    {"TableHalo", K::halo, 256, 256, 1, 0x70C8A0, 0, "", F},
    // Small enough that the view's information panel (基础分, top left)
    // stands clear of the top-left one.
    {"TableCornerLT", K::corner, 28, 28, 1, kGold, 0, "LT", F},
    {"TableCornerRT", K::corner, 28, 28, 1, kGold, 0, "RT", F},
    {"TableCornerLB", K::corner, 28, 28, 1, kGold, 0, "LB", F},
    {"TableCornerRB", K::corner, 28, 28, 1, kGold, 0, "RB", F},
    {"左右分隔条_bg", K::border, 8, 64, 1, kWood, kGold, "", F},
    // The splitter's arrow: pointing right while the side bar shows, left
    // while it is collapsed.
    {"箭头右", K::arrow, 8, 64, 2, kWoodDark, kGold, "R", F},
    {"箭头左", K::arrow, 8, 64, 2, kWoodDark, kGold, "L", F},
    // ---- boxes and boards -------------------------------------------------------
    {"bit_systemboard", K::board, 300, 200, 1, kNight, kGold, "系统提示", C},
    {"bit_SureQuit", K::text, 254, 60, 1, kWhite, 0, "确定要离开游戏吗？", C},
    {"btn_gameset_ok", K::button, 72, 28, 0, kGreen, kWhite, "确定", C},
    {"btn_gameset_cancel", K::button, 72, 28, 0, kBlue, kWhite, "取消", C},
    {"btn_redcrossEx", K::button, 20, 20, 0, kRed, kWhite, "×", C},
    {"bit_playerdetail", K::board, 320, 340, 1, kNight, kGold, "玩家信息", C},
    {"btn_buycharacter", K::button, 96, 28, 0, kGreen, kWhite, "购买形象", C},
    {"wzf疑问", K::icon, 48, 48, 1, 0x40A0F0, kInk, "？", C},
    {"wzf打牌", K::icon, 48, 48, 1, kGreen, kWhite, "牌", C},
    {"wzf大哭", K::icon, 48, 48, 1, 0xE0A040, kWhite, "哭", C},
    {"wzf没钱", K::icon, 48, 48, 1, 0x808080, kWhite, "空", C},
    {"wzf财神", K::icon, 48, 48, 1, kRed, kGold, "财", C},
    // ---- message boxes --------------------------------------------------------
    {"系统信息框模板", K::dialog, 48, 48, 2, kPaper, 0x6490B4, "", C},
    {"系统通知框模板", K::dialog, 48, 48, 2, kPaper, kGreen, "", C},
    {"系统信息框_确定", K::button, 64, 26, 0, kGreen, kWhite, "确定", C},
    {"系统信息框_取消", K::button, 64, 26, 0, kBlue, kWhite, "取消", C},
    {"系统信息框_关闭", K::button, 20, 20, 0, kRed, kWhite, "×", C},
    // The match result's box: see the results, or leave.
    {"查看成绩", K::button, 80, 26, 0, kGreen, kWhite, "查看成绩", C},
    {"退出", K::button, 64, 26, 0, kRed, kWhite, "退出", C},
    {"同意", K::button, 64, 26, 0, kGreen, kWhite, "同意", C},
    {"拒绝", K::button, 64, 26, 0, kRed, kWhite, "拒绝", C},
    {"系统通知框_头像背景", K::border, 54, 54, 1, kGold, kWhite, "", C},
    // ---- digit fields, combo inputs and the key pad ------------------------------
    {"InputBoxBkg", K::field, 30, 24, 1, 0xF4FAFA, 0x6E5A46, "", C},
    {"btnQuickChat", K::button, 18, 24, 0, kBlue, kWhite, "▼", C},
    {"系统通知框_按钮", K::button, 34, 30, 0, 0xD8ECF0, 0x2D22, "", C},
    // ---- pictures inside chat and system lines ----------------------------------
    {"tv系统通知", K::badge, 40, 16, 1, kRed, kWhite, "系统", C},
    {"wzf加油", K::icon, 24, 24, 1, 0x30A0F0, kWhite, "加", C},
    {"tv星钻", K::icon, 16, 16, 1, 0xE0A040, kWhite, "钻", C},
    // ---- the match screens ------------------------------------------------------
    {"btn_signup", K::button, 120, 40, 0, kGreen, kWhite, "我要报名", C},
    {"btn_giveup", K::button, 96, 32, 0, kRed, kWhite, "退出比赛", C},
    {"btn_ExChange", K::button, 90, 30, 0, kBlue, kWhite, "兑换", C},
    {"btn_Award", K::button, 90, 30, 0, kGreen, kWhite, "领奖", C},
    // Dark, so that the result's white lines read; the rank is its heading.
    {"MatchResultDlg", K::board, 360, 300, 1, kWoodDark, kGold, "", C},
    {"bit_Washout", K::board, 320, 100, 1, kPaper, kWood, "很遗憾，您已被淘汰", C},
    {"bit_MatchLate", K::board, 320, 100, 1, kPaper, kWood, "比赛已经开始，下次早点来", C},
    {"bit_MatchStarted", K::board, 320, 100, 1, kPaper, kWood, "比赛已经开始", C},
    {"bit_SystemCancel", K::board, 320, 100, 1, kPaper, kWood, "人数不足，比赛取消", C},
    {"bit_SelfCancel", K::board, 320, 100, 1, kPaper, kWood, "您已退出本场比赛", C},
    {"bit_WaitSignUpCheck", K::board, 320, 100, 1, kPaper, kWood, "报名审核中，请稍候", C},
    {"bit_SystemRejected", K::board, 320, 100, 1, kPaper, kWood, "报名未通过审核", C},
    {"bit_MatchEnd", K::board, 320, 100, 1, kPaper, kWood, "本场比赛已经结束", C},
    {"animation_WaitArrangeTable", K::animation, 220, 60, 8, kWhite, kGold, "正在配桌", C},
    {"animation_WaitCaclRank", K::animation, 220, 60, 8, kWhite, kGold, "正在计算排名", C},
    {"animation_WaitFinal", K::animation, 220, 60, 8, kWhite, kGold, "等待决赛", C},
    {"animation_autoplaying", K::animation, 110, 28, 6, kWhite, kGold, "托管中", C},
    {"animation_NoSignUp", K::animation, 220, 60, 4, kWhite, kRed, "未报名", C},
    {"animation_MatchBegin", K::animation, 240, 80, 6, kGold, kWhite, "比赛开始", C},
    {"animation_MatchEnd", K::animation, 240, 80, 6, kGold, kWhite, "比赛结束", C},
    {"word_waitmatchstart", K::glyphs, 40, 42, 0, kGold, 0, "比赛倒计时:天时分秒小报名费银两通宝", C},
    {"word_washturn", K::glyphs, 40, 42, 0, kGold, 0, "定局淘汰第轮", C},
    {"word_resttable", K::glyphs, 40, 42, 0, kGold, 0, "还有桌游戏中前名晋级，", C},
    {"digit_waitmatchstart", K::glyphs, 20, 42, 0, kWhite, 0, "0123456789", C},
    {"digit_MatchRank", K::glyphs, 28, 40, 0, kRed, 0, "0123456789", C},
    {"char_第", K::glyphs, 40, 40, 0, kRed, 0, "第", C},
    {"char_名", K::glyphs, 40, 40, 0, kRed, 0, "名", C},
    {"bit_Duan", K::grades, 40, 40, 12, kGold, kWoodDark, "", C},
    // ---- the side panel's operation strip and match bar -------------------------
    {"SystemOperateBar", K::bar, 250, 28, 1, kWood, kWoodDark, "", C},
    {"SystemMatchListBar", K::board, 250, 330, 1, 0x1E4A14, kGold, "", C},
    {"MatchListBlock", K::rows, 238, 22, 5, 0x9CD8B4, 0x8CE0F0, "", C},
    {"digitUserRank", K::glyphs, 22, 30, 0, kGold, 0, "0123456789", C},
    {"digitUserRest", K::glyphs, 16, 22, 0, kWhite, 0, "0123456789", C},
    {"bitDivision", K::text, 12, 24, 1, kWhite, 0, "/", C},
    // ---- the advert bar: its tabs, the score table and the horizontal scroll bar ----
    // The tabs share one colour: the chosen one (held down) is told by its
    // look, never by its colour.
    {"btnAdvertTab", K::tab, 60, 28, 0, kGreen, kWhite, "资讯", C},
    {"btnScoreTab", K::tab, 60, 28, 0, kGreen, kWhite, "积分", C},
    {"btnDepositTab", K::tab, 60, 28, 0, kGreen, kWhite, "银子", C},
    {"bitHistoryTitle", K::bar, 64, 22, 1, 0xB0D4B4, 0x80A888, "", C},
    {"jf_line", K::border, 2, 16, 1, 0x90B498, kWhite, "", C},
    {"ScrollBar_HorzBack", K::track, 32, 12, 1, 0xC8D8C8, kWhite, "", C},
    {"ScrollBar_HorzBtn", K::thumb, 40, 12, 3, 0x78A080, kWhite, "", C},
    {"ScrollBar_HorzPattern", K::border, 6, 8, 1, 0x507858, kWhite, "", C},
    {"ScrollBar_HorzLeftBtn", K::arrow, 12, 12, 4, 0x78A080, kWhite, "L", C},
    {"ScrollBar_HorzRightBtn", K::arrow, 12, 12, 4, 0x78A080, kWhite, "R", C},
    // ---- the user list (its horizontal scroll bar is the advert bar's) -----------------
    {"SystemUserListBar", K::bar, 256, 22, 1, 0xC89650, 0x805A28, "", C},
    {"SystemDivide", K::border, 2, 18, 1, 0x805A28, kWhite, "", C},
    {"UserListBlock", K::rows, 64, 32, 3, kPaper, 0x70D8F8, "", C},
    {"滚动角", K::border, 12, 12, 1, 0xC8D8C8, kWhite, "", C},
    {"bit_LookOn", K::icon, 24, 24, 1, 0x808080, kWhite, "观", C},
    {"ScrollBar_VertBack", K::track, 12, 32, 1, 0xC8D8C8, kWhite, "", C},
    {"ScrollBar_VertBtn", K::thumb, 12, 40, 3, 0x78A080, kWhite, "", C},
    {"ScrollBar_VertPattern", K::border, 8, 6, 1, 0x507858, kWhite, "", C},
    {"ScrollBar_VertUpBtn", K::button, 12, 12, 0, 0x78A080, kWhite, "↑", C},
    {"ScrollBar_VertDownBtn", K::button, 12, 12, 0, 0x78A080, kWhite, "↓", C},
    // ---- the replay player ------------------------------------------------------
    // Dark, for the player's white time text; wide enough for the buttons,
    // the bar and the text under it.
    {"Rep_bitBoard", K::board, 520, 64, 1, kWoodDark, kGold, "", C},
    {"Rep_btnOpenFile", K::button, 48, 28, 0, kBlue, kWhite, "打开", C},
    {"Rep_btnPlay", K::button, 48, 28, 0, kGreen, kWhite, "播放", C},
    {"Rep_btnStop", K::button, 48, 28, 0, kRed, kWhite, "停止", C},
    {"Rep_btnReset", K::button, 48, 28, 0, kBlue, kWhite, "重播", C},
    {"Rep_btnPreStep", K::button, 64, 28, 0, kBlue, kWhite, "上一步", C},
    {"Rep_btnNextStep", K::button, 64, 28, 0, kBlue, kWhite, "下一步", C},
    {"Rep_Rrogressbar", K::progress, 140, 10, 2, 0x404040, kGold, "", C},
    // ---- the input bar, the safe box and its dialogs -------------------------------
    {"SystemInputBar", K::bar, 240, 58, 1, kWood, kWoodDark, "", C},
    {"btnSendChat", K::button, 44, 24, 0, kGreen, kWhite, "发送", C},
    {"保险箱广告", K::ornament, 330, 44, 1, 0x2060C0, kGold, "充值有礼，保险箱更安全", C},
    {"保险箱框线", K::border, 240, 64, 1, 0x9CB4A0, kWhite, "", C},
    {"保险箱按钮", K::button, 96, 28, 0, 0xD8ECF0, 0x2D22, "", C},
    {"快速设银图标", K::icon, 16, 16, 1, kGold, kWoodDark, "设", C},
    {"保险箱图标", K::icon, 16, 16, 1, kGreen, kWhite, "箱", C},
    // ---- the side bar's host: its strip, the chat bar and the bar buttons ---------
    // The strip behind the advert bar and the user list: frame 2 its top,
    // frame 1 stretched over the middle, frame 0 its foot.
    {"bit_SystemBar", K::bar, 250, 8, 3, 0xB4CCB8, 0x7C9C84, "", C},
    {"SystemChatBox1", K::bar, 250, 6, 1, 0xC89650, 0x805A28, "", C},
    {"SystemChatBox2", K::border, 250, 32, 1, kPaper, kPaper, "", C},
    {"btnFace", K::button, 22, 22, 0, kBlue, kWhite, "笑", C},
    {"tv清屏按钮", K::button, 22, 22, 0, kBlue, kWhite, "清", C},
    {"tv截屏按钮", K::button, 22, 22, 0, kBlue, kWhite, "截", C},
    {"tv投诉按钮", K::button, 22, 22, 0, kBlue, kWhite, "诉", C},
    {"tv保险箱按钮", K::button, 22, 22, 0, kGreen, kWhite, "箱", C},
    // ---- the card table: cards of four sizes and the player boards -------------
    {"牌背面50x68", K::card_back, 50, 68, 1, 0x9C4A20, 0xE0C890, "", C},
    {"牌背面71x96", K::card_back, 71, 96, 1, 0x9C4A20, 0xE0C890, "", C},
    {"牌背面82x110", K::card_back, 82, 110, 1, 0x9C4A20, 0xE0C890, "", C},
    {"牌背面98x132", K::card_back, 98, 132, 1, 0x9C4A20, 0xE0C890, "", C},
    {"牌正面50x68", K::card_faces, 50, 68, 54, 0, 0, "", C},
    {"牌正面71x96", K::card_faces, 71, 96, 54, 0, 0, "", C},
    {"牌正面82x110", K::card_faces, 82, 110, 54, 0, 0, "", C},
    {"牌正面98x132", K::card_faces, 98, 132, 54, 0, 0, "", C},
    // The name plate: normal, this seat's turn, the pointer over it; the
    // shell's small detail board keeps its height as a margin.  The icon
    // stands at 44 to 76 and the name is centred: 176 wide leaves a short
    // name clear of the icon (the bomb count's disc stands beyond its end).
    {"PlayerBoardSmall", K::plate, 176, 34, 3, kNight, kGold, "", C},
    {"animation_AutoPlay", K::animation, 32, 32, 4, kWhite, kGold, "", C},
    {"animation_Offline", K::animation, 32, 32, 4, 0x909090, kRed, "", C},
    {"animation_Ready", K::animation, 96, 40, 4, kWhite, kGreen, "准备", C},
    {"digit_restcard", K::glyphs, 12, 18, 0, kGold, 0, "0123456789", C},
    {"word_zhang", K::glyphs, 24, 18, 0, kGold, 0, "张", C},
    {"Player_MatchScore", K::progress, 96, 18, 2, kWoodDark, kGold, "", C},
    // This game's table: the card mark and a play's count digits, the board's
    // marks, finish badges, burn animation, bomb icon and score digits (plain
    // and for matches, and the wide layout's card count and ready mark), and
    // the chat bubble by a board (one frame for each side it points to).
    {"cardmark", K::icon, 16, 16, 1, kRed, kWhite, "", C},
    {"牌张数字", K::glyphs, 28, 32, 0, kRed, 0, "0123456789", C},
    {"宣", K::badge, 28, 24, 1, kRed, kWhite, "宣", C},
    {"开", K::badge, 28, 24, 1, kGreen, kWhite, "开", C},
    {"过", K::ornament, 64, 36, 1, kWoodDark, kWhite, "不出", C},
    {"让", K::ornament, 64, 36, 1, kWoodDark, kGold, "让牌", C},
    {"火烧", K::animation, 120, 60, 6, kRed, kGold, "火烧", C},
    {"vozuv_1", K::badge, 64, 28, 1, kRed, kGold, "头科", C},
    {"vozuv_2", K::badge, 64, 28, 1, kRed, kWhite, "二科", C},
    {"vozuv_3", K::badge, 64, 28, 1, kBlue, kWhite, "三科", C},
    {"vozuv_4", K::badge, 64, 28, 1, kBlue, kWhite, "四科", C},
    {"vozuv_5", K::badge, 64, 28, 1, kWood, kWhite, "二落", C},
    {"vozuv_6", K::badge, 64, 28, 1, kWood, kWhite, "大落", C},
    {"vozuv_7", K::badge, 64, 28, 1, kGold, kRed, "革命", C},
    // The bomb count's icon fills the badge's first 50 pixels, which begin
    // 70 right of the plate's centre: its disc stands right of the plate's
    // end (88 from the centre).
    {"炸弹图标", K::icon, 50, 30, 1, kWoodDark, kRed, "炸", C},
    {"ScoreDigit", K::glyphs, 12, 18, 0, kGold, 0, "0123456789", C},
    {"ScoreUnite", K::glyphs, 20, 18, 0, kGold, 0, "分", C},
    {"ScoreDigitMatch", K::glyphs, 12, 18, 0, kGreen, 0, "0123456789", C},
    {"ScoreUniteMatch", K::glyphs, 20, 18, 0, kGreen, 0, "分", C},
    {"放大版_数字_牌数", K::glyphs, 16, 24, 0, kGold, 0, "0123456789", C},
    {"放大版_word_zhang", K::glyphs, 30, 24, 0, kGold, 0, "张", C},
    {"放大版_animation_Ready", K::animation, 128, 52, 4, kWhite, kGreen, "准备", C},
    {"chat", K::board, 176, 120, 5, kNight, kGold, "", C},
    // ---- the card table's view: buttons, clock, pens, prompts and pattern -------
    {"bit_BkgPattern", K::halo, 420, 280, 1, kFeltLight, kFelt, "", C},
    {"digiti_Clock", K::glyphs, 16, 24, 0, kGold, 0, "0123456789", C},
    {"digit_Pen", K::glyphs, 14, 20, 0, kGold, 0, "0123456789+-", C},
    {"digit_Pen2", K::glyphs, 14, 20, 0, kWhite, 0, "0123456789", C},
    // Played once and hidden: its frames (100 ms each) are how long it shows.
    {"过牌提示", K::text, 180, 24, 15, kGold, 0, "没有牌大过上家", C},
    {"waitsolo", K::animation, 220, 60, 8, kWhite, kGold, "等待其他玩家", C},
    // The information panels in the view's top-left corner and their words.
    {"游戏信息框", K::board, 180, 70, 1, kNight, kGold, "", C},
    {"比赛信息框", K::board, 240, 100, 1, kNight, kGold, "", C},
    {"str_翻牌", K::text, 60, 20, 1, kGold, 0, "翻牌", C},
    {"牌角", K::text, 24, 20, 1, kWhite, 0, "A", C},
    // The pass hint of the wide layout.
    {"放大版_没有牌能大过上家", K::text, 240, 32, 1, kGold, 0, "没有牌大过上家", C},
    {"btn_StartGame", K::button, 96, 36, 0, kGreen, kWhite, "开始", C},
    // The turn buttons stand 51 pixels from the turn clock's centre at the
    // nearest (the clock between 提示 and 出牌 on a free table): half a button
    // and half the clock (two digits) must stay below that, so 64 beside the
    // 32-wide clock and 60 beside the wide layout's 36.
    {"btnThrow", K::button, 64, 30, 0, kGreen, kWhite, "出牌", C},
    {"btnPass", K::button, 64, 30, 0, kRed, kWhite, "不出", C},
    {"btnRemaind", K::button, 64, 30, 0, kBlue, kWhite, "提示", C},
    {"btn_Sort1", K::button, 28, 28, 0, kWood, kWhite, "单", C},
    {"btn_Sort2", K::button, 28, 28, 0, kWood, kWhite, "对", C},
    {"btn_Sort3", K::button, 28, 28, 0, kWood, kWhite, "三", C},
    {"btn_SortBomb", K::button, 28, 28, 0, kWood, kWhite, "炸", C},
    {"btn_SortBig", K::button, 28, 28, 0, kWood, kWhite, "大", C},
    {"btn_SortSmall", K::button, 28, 28, 0, kWood, kWhite, "小", C},
    {"btn_SortType", K::button, 28, 28, 0, kWood, kWhite, "张", C},
    {"btn_AutoPlay", K::button, 54, 28, 0, kBlue, kWhite, "托管", C},
    {"btn_CancelAutoPlay", K::button, 54, 28, 0, kRed, kWhite, "取消托管", C},
    {"btn_CheckResult", K::button, 70, 28, 0, kBlue, kWhite, "查看结果", C},
    {"btn_AskCardView", K::button, 70, 32, 0, kBlue, kWhite, "请求看牌", C},
    // ---- this game's view: its buttons (normal and wide), clock, prompts, the
    // question boards, the slogan and the settings board --------------------------
    {"放大版_开始按钮", K::button, 120, 44, 0, kGreen, kWhite, "开始", C},
    {"slogan", K::text, 240, 24, 1, kGold, 0, "六人四副 乐在其中", C},
    {"排序24_49", K::button, 24, 49, 0, kWood, kWhite, "序", C},
    {"提示24_49", K::button, 24, 49, 0, kBlue, kWhite, "提", C},
    {"放大版_按钮_出牌", K::button, 60, 40, 0, kGreen, kWhite, "出牌", C},
    {"放大版_按钮__不出", K::button, 60, 40, 0, kRed, kWhite, "不出", C},
    {"放大版_按钮__提示", K::button, 60, 40, 0, kBlue, kWhite, "提示", C},
    {"放大版_按钮__1分", K::button, 78, 40, 0, kGreen, kWhite, "1分", C},
    {"放大版_按钮__2分", K::button, 78, 40, 0, kGreen, kWhite, "2分", C},
    {"放大版_按钮__3分", K::button, 78, 40, 0, kGreen, kWhite, "3分", C},
    {"放大版_按钮__不叫", K::button, 78, 40, 0, kRed, kWhite, "不叫", C},
    {"叫庄1分", K::button, 72, 30, 0, kGreen, kWhite, "1分", C},
    {"叫庄2分", K::button, 72, 30, 0, kGreen, kWhite, "2分", C},
    {"叫庄3分", K::button, 72, 30, 0, kGreen, kWhite, "3分", C},
    {"不叫庄", K::button, 72, 30, 0, kRed, kWhite, "不叫", C},
    {"btnRang", K::button, 64, 30, 0, kBlue, kWhite, "让牌", C},
    {"btnShao", K::button, 72, 30, 0, kRed, kWhite, "烧", C},
    {"btnNotShao", K::button, 72, 30, 0, kBlue, kWhite, "不烧", C},
    {"btn_还贡小", K::button, 72, 30, 0, kGreen, kWhite, "还贡", C},
    {"btn_Sort_级", K::button, 28, 28, 0, kWood, kWhite, "级", C},
    {"放大版_时钟数字", K::glyphs, 18, 32, 0, kGold, 0, "0123456789", C},
    {"等待买三", K::text, 240, 30, 1, kGold, 0, "等待买三……", C},
    {"等待玩家进贡", K::text, 240, 30, 1, kGold, 0, "等待玩家进贡……", C},
    {"等待玩家还贡", K::text, 240, 30, 1, kGold, 0, "等待玩家还贡……", C},
    // The return board's words: 请还 <n> 张牌 (kind).
    {"请还", K::text, 40, 30, 1, kGold, 0, "请还", C},
    {"进贡张数", K::text, 40, 30, 1, kGold, 0, "张牌", C},
    {"还贡1", K::text, 60, 30, 1, kGold, 0, "(点贡)", C},
    {"还贡2", K::text, 60, 30, 1, kGold, 0, "(憋贡)", C},
    {"还贡3", K::text, 60, 30, 1, kGold, 0, "(烧贡)", C},
    {"还贡4", K::text, 60, 30, 1, kGold, 0, "(落贡)", C},
    {"等待宣点", K::text, 240, 30, 1, kGold, 0, "等待宣点……", C},
    {"直接出4将无法开点", K::text, 240, 30, 1, kGold, 0, "直接出4将无法开点", C},
    // The question boards stand 74 pixels above the turn clock's centre, the
    // clock (32 high in the wide layout) under them: at most 112 high, their
    // buttons (centred 95 down) 28 high.
    {"buttonboard", K::board, 300, 112, 1, kNight, kGold, "", C},
    {"是否选择宣点", K::text, 220, 28, 1, kWhite, 0, "是否选择宣点？", C},
    {"是否选择革命", K::text, 220, 28, 1, kWhite, 0, "是否选择革命？", C},
    {"是否选择要头", K::text, 220, 28, 1, kWhite, 0, "是否选择要头？", C},
    {"选择_是", K::button, 72, 28, 0, kGreen, kWhite, "是", C},
    {"选择_否", K::button, 72, 28, 0, kRed, kWhite, "否", C},
    // Light, for the labels' black text.
    {"bit_gamesetboard", K::board, 248, 200, 1, kPaper, 0x6490B4, "游戏设置", C},
    {"复选框", K::progress, 14, 14, 2, kPaper, kGreen, "", C},
    // ---- the card counter, the base-score board, the bid words and the result board --
    {"btn_Cardmaster", K::button, 60, 28, 0, kBlue, kWhite, "记牌器", C},
    {"bit_cardmaster", K::board, 250, 262, 1, kNight, kGold, "记牌器", C},
    {"bit_cardrank", K::glyphs, 16, 13, 0, kWhite, 0, "23456789TJQKA小大", C},
    {"bit_cardmaster_player", K::board, 150, 166, 1, kNight, kGold, "", C},
    {"bit_cardmaster_small", K::card_faces, 20, 28, 54, 0, 0, "", C},
    {"btn_redcross", K::button, 16, 16, 0, kRed, kWhite, "×", C},
    {"btn_popmenu", K::button, 36, 18, 0, kBlue, kWhite, "菜单", C},
    {"基础银", K::text, 60, 20, 1, kGold, 0, "基础银", C},
    {"str_基础分", K::text, 60, 20, 1, kGold, 0, "基础分", C},
    {"放大版_文字_基础银", K::text, 72, 24, 1, kGold, 0, "基础银", C},
    {"放大版_文字_基础分", K::text, 72, 24, 1, kGold, 0, "基础分", C},
    {"digit_basescore", K::glyphs, 12, 18, 0, kGold, 0, "0123456789", C},
    {"放大版_基础分数", K::glyphs, 14, 22, 0, kGold, 0, "0123456789", C},
    {"基础银_两", K::glyphs, 18, 18, 0, kGold, 0, "两", C},
    {"str_分", K::glyphs, 18, 18, 0, kGold, 0, "分", C},
    {"放大版_基础银_两", K::glyphs, 22, 22, 0, kGold, 0, "两", C},
    {"放大版_文字_分", K::glyphs, 22, 22, 0, kGold, 0, "分", C},
    {"文字_不叫", K::text, 80, 36, 1, kWhite, 0, "不叫", C},
    {"文字_1分", K::text, 80, 36, 1, kGold, 0, "1分", C},
    {"文字_2分", K::text, 80, 36, 1, kGold, 0, "2分", C},
    {"文字_3分", K::text, 80, 36, 1, kGold, 0, "3分", C},
    {"放大版_不叫", K::text, 100, 44, 1, kWhite, 0, "不叫", C},
    {"放大版_文字_1分", K::text, 100, 44, 1, kGold, 0, "1分", C},
    {"放大版_2分", K::text, 100, 44, 1, kGold, 0, "2分", C},
    {"放大版_3分", K::text, 100, 44, 1, kGold, 0, "3分", C},
    {"结算框没银子", K::board, 500, 330, 1, kNight, kGold, "本局结算", C},
    {"游戏结果框", K::board, 500, 330, 1, kNight, kGold, "本局结果", C},
    {"结果框确定", K::button, 80, 30, 0, kGreen, kWhite, "确定", C},
    {"结果框关闭", K::button, 20, 20, 0, kRed, kWhite, "×", C},
    {"串三户", K::badge, 64, 28, 1, kRed, kGold, "串三户", C},
    {"下局基础银", K::text, 90, 20, 1, kGold, 0, "下局基础银", C},
    {"下局基础分", K::text, 90, 20, 1, kGold, 0, "下局基础分", C},
};

constexpr SkinSound kSounds[] = {
    {"SndTouchButton", 1760, 0.04, C}, {"SndHitButton", 880, 0.07, C},
    {"SndHi", 660, 0.25, C},           {"snd_dang", 1320, 0.3, C},
    {"Snd_msg", 988, 0.2, C},          {"Snd_GameStart", 784, 0.4, C},
    {"Snd_GameWin", 1046, 0.6, C},
    {"SndSelectBlock", 1568, 0.05, C}, {"SndFa", 523, 0.3, C},
    {"snd_msg", 988, 0.2, C},  // the safe box's opener names it so
    // The card table's.
    {"Snd_Start", 784, 0.3, C},        {"Snd_DealCard", 1400, 0.03, C},
    {"Snd_DealOver", 1200, 0.12, C},   {"Snd_HitCard", 1600, 0.03, C},
    {"Snd_MoveCard", 1500, 0.04, C},   {"Snd_Throw", 700, 0.12, C},
    {"Snd_Throw_2", 740, 0.12, C},     {"Snd_Pass", 440, 0.2, C},
    {"giveup", 392, 0.25, C},  // a pass that gives the round up
    {"Snd_Bomb4", 220, 0.4, C},        {"Snd_Bomb5", 200, 0.45, C},
    {"Snd_Bomb6", 180, 0.5, C},        {"Snd_Bomb78", 160, 0.6, C},
    {"Snd_4King", 140, 0.7, C},        {"Snd_win", 1046, 0.5, C},
    {"Snd_lose", 330, 0.5, C},         {"Snd_standoff", 523, 0.4, C},
    {"snd_sort", 1760, 0.05, C},       {"snd_ArrageTable", 587, 0.3, C},
    // A player's cards shown to this onlooker.
    {"Snd_kanpai", 1175, 0.2, C},
    // The turn clock's last seconds and the bid voices (a female voice an
    // octave up).
    {"sound_0", 1320, 0.15, C},        {"sound_1", 1175, 0.12, C},
    {"sound_2", 1047, 0.12, C},        {"sound_3", 988, 0.12, C},
    {"sound_4", 880, 0.12, C},         {"sound_5", 784, 0.12, C},
    {"BuJiao", 262, 0.3, C},           {"F1", 330, 0.25, C},
    {"F2", 392, 0.25, C},              {"F3", 494, 0.25, C},
    {"female_BuJiao", 524, 0.3, C},    {"female_F1", 660, 0.25, C},
    {"female_F2", 784, 0.25, C},       {"female_F3", 988, 0.25, C},
    // The declarations and burning.
    {"宣点", 698, 0.2, C},             {"革命", 196, 0.4, C},
    {"要头", 587, 0.25, C},            {"烧牌声", 150, 0.35, C},
};

// The faces' colours, taken in turn.
constexpr uint32_t kFaceColours[] = {0x30A0F0, 0x40C0E0, 0x3080E0, 0x6060D0, 0x50A050, 0xC08040};

// The chat's emoticons, one pair a code of the code table: the animated face
// "wzf" + its two characters (a picture of that name made above for another
// use stays as it is) and the board's small face "wzfs" + them; then the
// board's page buttons.
struct EmoticonRows {
  std::deque<std::string> texts;  // names and captions the rows point into (never moved)
  std::vector<SkinRow> rows;

  EmoticonRows() {
    rows.assign(std::begin(kPictures), std::end(kPictures));
    for (size_t i = 0; i < EMOTICON_CODE_COUNT; ++i) {
      const std::string name = EmoticonCodeTable[i] + 1;  // the two characters
      const uint32_t colour = kFaceColours[i % std::size(kFaceColours)];
      const char* caption = Keep(name.substr(0, 2));     // the first character
      if (!Named("wzf" + name))
        rows.push_back({Keep("wzf" + name), K::face, 32, 32, 4, colour, kWhite, caption, C});
      rows.push_back({Keep("wzfs" + name), K::icon, 28, 28, 1, colour, kWhite, caption, C});
    }
    rows.push_back({"wzf向前翻页", K::button, 32, 32, 0, kBlue, kWhite, "上", C});
    rows.push_back({"wzf向后翻页", K::button, 32, 32, 0, kBlue, kWhite, "下", C});
  }
  const char* Keep(std::string text) { return texts.emplace_back(std::move(text)).c_str(); }
  bool Named(const std::string& name) const {
    for (const SkinRow& row : rows)
      if (name == row.name) return true;
    return false;
  }
};

}  // namespace

std::span<const SkinRow> SkinPictures() {
  static const EmoticonRows all;
  return all.rows;
}

std::span<const SkinSound> SkinSounds() { return kSounds; }

int SkinFrameCount(const SkinRow& row) {
  if (row.frames > 0) return row.frames;
  if (row.kind == SkinKind::button || row.kind == SkinKind::tab) return 4;
  if (row.kind == SkinKind::thumb) return 3;
  if (row.kind == SkinKind::glyphs) return int(SplitGbk(row.caption).size());
  return 1;
}

std::string EmoticonIndexText() {
  std::string text;
  for (size_t i = 0; i < EMOTICON_CODE_COUNT; ++i) {
    if (i) text += '|';
    text += std::string(EmoticonCodeTable[i] + 1) + "=" + std::to_string(i);
  }
  return text;
}
