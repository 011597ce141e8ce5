// The shipped word lists of the profanity filter. Each word is spelled through
// ProfanityFilter::Spell: a letter followed by '+' may repeat ("fu+ck" also finds "fuuuck"),
// followed by '?' may be dropped. Words spelled "exact" must stand alone between white space
// or the text's edges; the others are anchored on word boundaries.
#include "game/Common/Util/ProfanityFilter.h"

namespace XQ {

namespace {

std::vector<std::string> Exact(std::initializer_list<const char*> words) {
    std::vector<std::string> out;
    for (const char* w : words) out.push_back(ProfanityFilter::Spell(w, true));
    return out;
}
std::vector<std::string> Bounded(std::initializer_list<const char*> words) {
    std::vector<std::string> out;
    for (const char* w : words) out.push_back(ProfanityFilter::Spell(w, false));
    return out;
}
template <class... L>
std::vector<std::string> Join(L&&... lists) {
    std::vector<std::string> out;
    (out.insert(out.end(), lists.begin(), lists.end()), ...);
    return out;
}

ProfanityFilter::WordLists Build() {
    ProfanityFilter::WordLists l;
    l.ar = Exact({
        "كس امك",   "كسمك",  "كس اختك",    "كسختك",        "زبي",         "زبر",       "طيز",
        "طيزك",     "شرموط", "شرموطة",     "شراميط",       "قحبة",        "قحاب",      "عاهرة",
        "عاهر",     "منيوك", "منيوكة",     "منيك",         "نيك",         "انيك",      "ينيك",
        "نياك",     "متناك", "متناكة",     "خول",          "لوطي",        "معرص",      "عرص",
        "ديوث",     "قواد",  "ابن الكلب",  "يا كلب",       "ابن الحرام",  "ابن الزنا", "زانية",
        "فاجرة",    "منايك", "مص زبي",     "الحس",         "خرا",         "خرة",       "يلعن ابوك",
        "يلعن امك", "كسها",  "زبه",        "مكوة",         "لبوة",        "بزاز",      "بز",
        "سكس",      "نيكني", "ابن القحبة", "ابن الشرموطة", "كلب ابن كلب", "حمار",      "خنزير",
    });
    l.arExact = Exact({"كس", "زب"});
    l.arabeezy = Exact({
        "kosomak",      "kos omak", "kos okhtak", "kosokhtak",  "ze+bi",      "zi+bi",       "te+z",
        "6e+z",         "te+zak",   "sharmo+t",   "sharmo+ta",  "sharmou+ta", "2a7ba",       "ka7ba",
        "ga7ba",        "kahba",    "manyo+k",    "manyo+ka",   "manyak",     "ne+k",        "nayek",
        "ynek",         "metnak",   "metnaka",    "khawal",     "5awal",      "lo6i",        "m3ars",
        "m3rs",         "3ars",     "dayo+th",    "2awad",      "gawad",      "ibn el kalb", "ya kalb",
        "ibn el 7aram", "3ahra",    "3ahir",      "kos ekhtak", "ya 7mar",    "5ara",        "yel3an abook",
    });
    l.arabeezyExact = Exact({"kos", "zeb", "zob"});
    l.en =
        Join(Bounded({
                 "fu+ck",    "fu+cker",  "fu+cking", "motherfu+cker", "sh+i+t",     "bullshit", "bi+tch",
                 "bitches",  "bastard",  "a+sshole", "dickhead",      "cocksucker", "cu+nt",    "pu+ssy",
                 "who+re",   "slu+t",    "wanker",   "twat",          "prick",      "bollocks", "jizz",
                 "ti+ts",    "dildo",    "porn",     "blowjob",       "handjob",    "rapist",   "nigger",
                 "nigga",    "faggot",   "retard",   "douchebag",     "jackass",    "dumbass",  "shithead",
                 "dipshit",  "arsehole", "skank",    "butthole",      "clit",       "scrotum",  "pedophile",
                 "molester",
             }),
             Exact({
                 "ass",    "dick", "cock",   "fag",    "slag",    "piss",   "cum",   "boobs",     "penis",
                 "vagina", "rape", "douche", "arse",   "bugger",  "crap",   "damn",  "goddamn",   "hoe",
                 "milf",   "anal", "anus",   "orgasm", "horny",   "nude",   "nudes", "testicles", "semen",
                 "sperm",  "spic", "chink",  "kike",   "wetback", "tranny", "dyke",  "homo",      "pedo",
             }));
    l.other = Exact({"siktir", "orospu"});
    return l;
}

}  // namespace

const ProfanityFilter::WordLists& ProfanityFilter::ShippedLists() {
    static const WordLists lists = Build();
    return lists;
}

}  // namespace XQ
