#include "schedule/horn_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo {
namespace {

using Settings = std::map<std::string, std::string>;

config withHorns(std::vector<Settings> horns) {
    config conf;
    conf.Horns = std::move(horns);
    return conf;
}

std::vector<std::string> labels(const std::vector<HornTarget>& horns) {
    std::vector<std::string> out;
    for (const HornTarget& horn : horns) {
        out.push_back(horn.label());
    }
    return out;
}

TEST(HornList, TheHornKeyAloneIsOneHornWithoutALabel) {
    config conf;
    conf.Horn = {{"url", "http://10.0.0.5/horn"}, {"name", "hall"}};
    const std::vector<HornTarget> horns = hornsOf(conf);
    ASSERT_EQ(horns.size(), 1u);
    EXPECT_EQ(horns[0].setting("url"), "http://10.0.0.5/horn");
    // A name under `horn` is stored and never read, as any other unknown key.
    EXPECT_EQ(horns[0].label(), "");
    EXPECT_EQ(horns[0].title(), "the horn");
    EXPECT_EQ(hornListFault(conf), HornListFault::kNone);
    // A file without either key still has its one horn, with no address.
    EXPECT_EQ(hornsOf(config{}).size(), 1u);
}

TEST(HornList, EntriesAreLabelledByNameElseByTheirPlace) {
    const std::vector<HornTarget> horns =
        hornsOf(withHorns({{{"name", "hall"}, {"url", "a"}}, {{"url", "b"}}, {{"name", "yard"}}}));
    EXPECT_EQ(labels(horns), (std::vector<std::string>{"hall", "horn 2", "yard"}));
    EXPECT_EQ(horns[1].setting("url"), "b");
    EXPECT_EQ(horns[1].position, 2u);
    // The only entry of a list is labelled by its name alone.
    EXPECT_EQ(labels(hornsOf(withHorns({{{"url", "a"}}}))), std::vector<std::string>{""});
    EXPECT_EQ(labels(hornsOf(withHorns({{{"name", "hall"}}}))), std::vector<std::string>{"hall"});
}

TEST(HornList, ListsThatCannotBeTakenGiveNoHorn) {
    config both = withHorns({{{"url", "b"}}});
    both.Horn = {{"url", "a"}};
    config emptyHornBeside = withHorns({{{"url", "b"}}});
    emptyHornBeside.HornWritten = true;
    const std::vector<Settings> bound(kMaxHorns, Settings{{"url", "a"}});
    std::vector<Settings> over = bound;
    over.push_back({{"url", "a"}});
    struct Row {
        const char* what;
        config conf;
        HornListFault fault;
        std::size_t horns;
    } rows[] = {
        {"both keys", both, HornListFault::kBothKeys, 0},
        {"an empty horn beside horns", emptyHornBeside, HornListFault::kBothKeys, 0},
        {"an empty list", withHorns({}), HornListFault::kEmptyList, 0},
        {"one past the bound", withHorns(over), HornListFault::kTooMany, 0},
        {"the bound itself", withHorns(bound), HornListFault::kNone, kMaxHorns},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(hornListFault(row.conf), row.fault) << row.what;
        EXPECT_EQ(hornsOf(row.conf).size(), row.horns) << row.what;
    }
}

TEST(HornList, AFileThatCannotBeTakenStillShowsEveryHornItWrites) {
    config both = withHorns({{{"url", "b"}}, {{"name", "yard"}}});
    both.Horn = {{"url", "a"}};
    const std::vector<HornTarget> written = writtenHorns(both);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].position, 0u);
    EXPECT_EQ(written[0].setting("url"), "a");
    EXPECT_EQ(labels(written), (std::vector<std::string>{"", "horn 1", "yard"}));
    EXPECT_TRUE(writtenHorns(withHorns({})).empty());
    // A file that can be taken writes exactly the horns it sounds.
    for (const config& conf : {config{}, withHorns({{{"url", "a"}}, {{"url", "b"}}})}) {
        EXPECT_EQ(labels(writtenHorns(conf)), labels(hornsOf(conf)));
    }
}

TEST(HornList, AHornShowsNothingOfAPasswordInItsAddressOrItsName) {
    config conf = withHorns({{{"name", "hall"}, {"url", "http://admin:Hun"}, {"password", "p"}},
                             {{"name", "Hunter2"}, {"url", "http://u:pw@h/x\xE2\x80\xAE"}},
                             {{"name", "yard"}, {"password", "Hunter2"}}});
    conf.CutAddresses = {"http://admin:Hun"};
    const std::vector<HornTarget> horns = hornsOf(conf);
    ASSERT_EQ(horns.size(), 3u);
    // Cut at a comment where a password stood: nothing after the "//".
    EXPECT_EQ(horns[0].shownAddress(), "http://***");
    EXPECT_EQ(horns[0].masked(R"(parse "http://admin:Hun": invalid port ":Hun" after host)"),
              R"(parse "http://***": invalid port ":***" after host)");
    // Otherwise the password of the address masked, invisible characters escaped.
    EXPECT_EQ(horns[1].shownAddress(), "http://u:***@h/x\\u202e");
    EXPECT_EQ(horns[1].masked("Could not resolve host: h"), "Could not resolve host: h");
    // A name that is a password, the horn's own or another's.
    EXPECT_EQ(labels(horns), (std::vector<std::string>{"hall", "***", "yard"}));
    EXPECT_EQ(hornsNamed(horns, "Hunter2").size(), 1u);
}

TEST(HornList, HornsAreFoundByTheirExactName) {
    const std::vector<HornTarget> horns =
        hornsOf(withHorns({{{"name", "hall"}}, {{"name", "Hall"}}, {{"name", "hall"}}}));
    EXPECT_EQ(hornsNamed(horns, "hall").size(), 2u);
    EXPECT_EQ(hornsNamed(horns, "Hall").size(), 1u);
    EXPECT_TRUE(hornsNamed(horns, "yard").empty());
}

// The name its lines show: "horn 3" finds the unnamed third entry, and a horn
// that took that name too.
TEST(HornList, AnUnnamedEntryIsFoundByTheNameItsLinesShow) {
    const std::vector<HornTarget> horns =
        hornsOf(withHorns({{{"name", "horn 3"}}, {{"name", "yard"}}, {{"url", "c"}}}));
    const std::vector<HornTarget> found = hornsNamed(horns, "horn 3");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].position, 1u);
    EXPECT_EQ(found[1].setting("url"), "c");
    EXPECT_TRUE(hornsNamed(horns, "horn 2").empty());
    // The only entry of a list, and the horn under horn, show no name to find.
    EXPECT_TRUE(hornsNamed(hornsOf(withHorns({{{"url", "a"}}})), "horn 1").empty());
    EXPECT_TRUE(hornsNamed(hornsOf(config{}), "").empty());
}

}  // namespace
}  // namespace kolvo
