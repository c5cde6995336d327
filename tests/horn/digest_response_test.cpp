#include "horn/digest_response.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "common/quote.hpp"

namespace kolvo {
namespace {

// The worked example of RFC 7616 section 3.9.1.
DigestChallenge rfcChallenge(std::string algorithm) {
    DigestChallenge c;
    c.realm = "http-auth@example.org";
    c.nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
    c.opaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
    c.algorithm = std::move(algorithm);
    c.qop = std::vector<std::string>{"auth", "auth-int"};
    return c;
}

DigestAnswerInput rfcInput() {
    return {"Mufasa", "Circle of Life",
            "GET",    "/dir/index.html",
            1,        "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"};
}

TEST(DigestResponse, ReproducesTheRfcWorkedExamples) {
    EXPECT_EQ(digestResponse(rfcChallenge("MD5"), rfcInput()), "8ca523f5e9506fed4657c9700eebdbec");
    EXPECT_EQ(digestResponse(rfcChallenge(""), rfcInput()), "8ca523f5e9506fed4657c9700eebdbec");
    EXPECT_EQ(digestResponse(rfcChallenge("SHA-256"), rfcInput()),
              "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
}

// RFC 7616 section 3.9.2 prints a user hash and a response computed with
// SHA-512 cut to 256 bits instead of SHA-512/256 (a reported erratum), which
// real servers reject. The expected values below come from independent
// tools: python3 hashlib.new("sha512_256") / hashlib.sha512, and for the
// user hash also `openssl dgst -sha512-256`.
TEST(DigestResponse, Sha512_256WithUserhashUsesTheRealTruncatedHash) {
    DigestChallenge c;
    c.realm = "api@example.org";
    c.nonce = "5TsQWLVdgBdmrQ0XsxbDODV+57QdFR34I9HAbC/RVvkK";
    c.opaque = "HRPCssKJSGjCrkzDg8OhwpzCiGPChXYjwrI2QmXDnsOS";
    c.algorithm = "SHA-512-256";
    c.qop = std::vector<std::string>{"auth"};
    c.userhash = true;
    const DigestAnswerInput in{"J\xC3\xA4s\xC3\xB8n Doe",
                               "Secret, or not?",
                               "GET",
                               "/doc/index.html",
                               1,
                               "NTg6RKcb9boFIAS3KrFK9BGeh+iDa/sm6jUMp2wds69v"};

    const std::string userhash = "793263caabb707a56211940d90411ea4a575adeccb7e360aeb624ed06ece9b0b";
    const std::string response = "93308f41873a77f41ea3d87886878276f1a92271362e72275c3d3a38cf9f5fd6";
    EXPECT_EQ(digestResponse(c, in), response);
    EXPECT_EQ(digestAuthorization(c, in),
              "Digest username=\"" + userhash +
                  "\", realm=\"api@example.org\", "
                  "nonce=\"5TsQWLVdgBdmrQ0XsxbDODV+57QdFR34I9HAbC/RVvkK\", "
                  "uri=\"/doc/index.html\", algorithm=SHA-512-256, "
                  "cnonce=\"NTg6RKcb9boFIAS3KrFK9BGeh+iDa/sm6jUMp2wds69v\", "
                  "opaque=\"HRPCssKJSGjCrkzDg8OhwpzCiGPChXYjwrI2QmXDnsOS\", qop=auth, "
                  "nc=00000001, userhash=true, response=\"" +
                  response + "\"");
}

TEST(DigestResponse, Sha512AndUserhashFromIndependentTool) {
    DigestChallenge c = rfcChallenge("SHA-512");
    c.userhash = true;
    const std::string auth = digestAuthorization(c, rfcInput());
    EXPECT_EQ(digestResponse(c, rfcInput()),
              "27d9ebedb4e86595d8b99152ce456620c8e47c48afbd771dbc4468bb758ca66e"
              "7312383d49ad044219d4a2c5c218e66c584fa00b2728798bcff9435825eed0ad");
    EXPECT_EQ(
        auth.rfind("Digest username=\"10de1a728495dac85f6edefb963042c3aa9845a2ffd3985014a6c0d6"
                   "55b2de7a8137db4cece57e6906f14b6fd258ee5964927c74a735ac9d57718a79961b4181\"",
                   0),
        0u)
        << auth;
}

// auth-int (hash of the empty body in A2) and the RFC 2617 form without qop,
// expected values from python3 hashlib.
TEST(DigestResponse, AuthIntAndNoQopForms) {
    DigestChallenge authInt = rfcChallenge("");
    authInt.qop = std::vector<std::string>{"auth-int"};
    EXPECT_EQ(digestResponse(authInt, rfcInput()), "8804a53d3640a40a4f73cea12c5ba451");

    DigestChallenge sha = rfcChallenge("SHA-256");
    sha.qop = std::vector<std::string>{"auth-int"};
    DigestAnswerInput second = rfcInput();
    second.count = 2;
    EXPECT_EQ(digestResponse(sha, second),
              "d9b423d0a53af9d8808c612fb7dcb97b741fe3025e5c195df6b4b7483d48c771");

    DigestChallenge none = rfcChallenge("");
    none.qop.reset();
    EXPECT_EQ(digestResponse(none, rfcInput()), "7b2cc3b30e75b4777ea31027084363fd");
}

TEST(DigestResponse, QopChoice) {
    struct Case {
        std::optional<std::vector<std::string>> qop;
        std::string chosen;
    };
    const Case cases[] = {
        {std::vector<std::string>{"auth", "auth-int"}, "auth"},
        {std::vector<std::string>{"auth-int", "auth"}, "auth"},
        {std::vector<std::string>{"auth-int", " auth"}, "auth-int"},
        {std::vector<std::string>{"auth-int"}, "auth-int"},
        {std::vector<std::string>{"Auth"}, ""},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        DigestChallenge ch;
        ch.qop = c.qop;
        EXPECT_EQ(chooseDigestQop(ch), c.chosen);
    }
}

TEST(DigestResponse, HashLengthsAndAlgorithmNames) {
    EXPECT_EQ(hexDigest(DigestHash::kMd5, "").size(), 32u);
    EXPECT_EQ(hexDigest(DigestHash::kSha256, "").size(), 64u);
    EXPECT_EQ(hexDigest(DigestHash::kSha512, "").size(), 128u);
    EXPECT_EQ(hexDigest(DigestHash::kSha512_256, ""),
              "c672b8d1ef56ed28ab87c3622c5114069bdd3ad7b8f9737498d0c01ecef0967a");
    EXPECT_EQ(digestHashFor(""), DigestHash::kMd5);
    EXPECT_EQ(digestHashFor("SHA-512-256"), DigestHash::kSha512_256);
    EXPECT_EQ(digestHashFor("sha-256"), std::nullopt);
    EXPECT_EQ(digestHashFor("MD5-sess"), std::nullopt);
}

TEST(DigestAuthorization, ParametersInOrderWithAndWithoutQop) {
    DigestChallenge c = rfcChallenge("SHA-256");
    EXPECT_EQ(digestAuthorization(c, rfcInput()),
              "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
              "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", uri=\"/dir/index.html\", "
              "algorithm=SHA-256, cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", "
              "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\", qop=auth, nc=00000001, "
              "response=\"753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1\"");

    // No qop: no cnonce, qop, nc; no algorithm named: none written; empty
    // opaque left out; empty realm still written.
    DigestChallenge bare;
    bare.nonce = "n";
    DigestAnswerInput in = rfcInput();
    in.count = 0x1234abcd;
    const std::string auth = digestAuthorization(bare, in);
    EXPECT_TRUE(std::regex_match(auth, std::regex("Digest username=\"Mufasa\", realm=\"\", "
                                                  "nonce=\"n\", uri=\"/dir/index.html\", "
                                                  "response=\"[0-9a-f]{32}\"")))
        << auth;

    DigestChallenge counted = rfcChallenge("");
    EXPECT_NE(digestAuthorization(counted, in).find(", nc=1234abcd, "), std::string::npos);
}

TEST(DigestAuthorization, CredentialsNeverBreakTheHeader) {
    const std::string nasty[] = {
        "a\"b",
        "back\\slash",
        "line\r\nX-Injected: 1",
        "tab\there",
        "\xC3\xBCser",
        "\xFF\xFE bytes",
        "\"\\\"",
        "",
    };
    for (const std::string& user : nasty) {
        for (const std::string& password : nasty) {
            DigestAnswerInput in = rfcInput();
            in.username = user;
            in.password = password;
            const std::string auth = digestAuthorization(rfcChallenge(""), in);
            EXPECT_EQ(auth.find_first_of("\r\n"), std::string::npos) << auth;
            EXPECT_EQ(auth.rfind("Digest username=" + kolvo::quoted(user) + ", realm=", 0), 0u)
                << auth;
            if (password.size() >= 5 && password != user) {
                EXPECT_EQ(auth.find(password), std::string::npos) << "password in " << auth;
            }
        }
    }
}

}  // namespace
}  // namespace kolvo
