// The HTTP client: host, port and path from a URL and a proxy, and connects through a URL.
#include "mshttp.h"

#include <iterator>

#include <gtest/gtest.h>

#include "NetTestSupport.h"

namespace {

TEST(TmsHTTPClient, Defaults) {
    TmsHTTPClient client;
    EXPECT_EQ(client.Port(), 80);
    EXPECT_EQ(client.DefaultPort(), 80);
    EXPECT_EQ(client.ContentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(client.TimeOut(), 60);
    EXPECT_EQ(client.Version(), "2.02");
    EXPECT_EQ(client.Proxy(), "");
    EXPECT_EQ(client.ProxyPort(), 0);
}

struct UrlCase {
    const char* url;
    const char* host;
    uint16_t port;
    const char* path;
};

// Each case follows the one before on the same client: the file name carries over.
TEST(TmsHTTPClient, WhatAUrlMakesOfHostPortAndPath) {
    const UrlCase cases[] = {
        {"hTtP://Example.com:8080/a/b.htm", "Example.com", 8080, "/a/b.htm"},
        {"http://example.com", "example.com", 80, "/"},
        {"http://host/dir.d/", "host", 80, "/dir.d/"},
        {"example.org/x/y", "example.org", 80, "/x/y"},
        // https: stripped too, with its own default port; an explicit port still wins.
        {"HTTPS://secure.example/login.html", "secure.example", 443, "/login.html"},
        {"https://secure.example:8443", "secure.example", 8443, "/"},
        {"https:/broken.example", "https", 80, "/broken.example"},
        // Other schemes stay and are misread as host and port, as is user information.
        {"ftp://host/x", "ftp", 80, "//host/x"},
        {"http://user:pass@host/", "user", 80, "/"},
        // Ports never wrap: out of range gives 0, which no connect accepts.
        {"http://host:99999/", "host", 0, "/"},
        {"http://host:123456789012/", "host", 0, "/"},
        {"http://host:-1/", "host", 0, "/"},
        {"http://host:65535/", "host", 65535, "/"},
        {"http://host:/", "host", 80, "/"},
        {"http://host:8o/", "host", 80, "/"},
        // IPv6 literals in brackets.
        {"http://[::1]:8080/index.html", "::1", 8080, "/index.html"},
        {"https://[fe80::1]/", "fe80::1", 443, "/"},
    };
    TmsHTTPClient client;
    const char* fileNames[] = {"b.htm", "b.htm", "index.htm", "index.htm", "login.html"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const UrlCase& c = cases[i];
        client.SetURL(c.url);
        EXPECT_EQ(client.URL(), c.url);
        EXPECT_EQ(client.Host(), c.host) << c.url;
        EXPECT_EQ(client.Port(), c.port) << c.url;
        EXPECT_EQ(client.RequestPath(), c.path) << c.url;
        if (i < std::size(fileNames)) {
            EXPECT_EQ(client.FileName(), fileNames[i]) << c.url;
        }
    }
    client.SetHost("::1");  // bare: no port to split off
    EXPECT_EQ(client.Host(), "::1");
    EXPECT_EQ(client.Port(), 443);
}

TEST(TmsHTTPClient, HostAndProxyAreAtMost255Bytes) {
    TmsHTTPClient client;
    client.SetURL("http://" + std::string(300, 'a') + ":81/");
    EXPECT_EQ(client.Host().size(), 255u);
    EXPECT_EQ(client.Port(), 81);
    client.SetProxy(std::string(300, 'p'));
    EXPECT_EQ(client.Proxy().size(), 255u);
}

TEST(TmsHTTPClient, ProxySettings) {
    TmsHTTPClient client;
    client.SetProxy("proxy:3128");
    EXPECT_EQ(client.Proxy(), "proxy");
    EXPECT_EQ(client.ProxyPort(), 3128);
    client.SetProxy("proxy:none");
    EXPECT_EQ(client.ProxyPort(), 0);

    // With a proxy the host is taken whole, and the port is the default one.
    client.SetProxy("proxy:3128");
    client.SetHost("a:81");
    EXPECT_EQ(client.Host(), "a:81");
    EXPECT_EQ(client.Port(), 80);

    client.SetProxy("");
    EXPECT_EQ(client.Proxy(), "");
    EXPECT_EQ(client.ProxyPort(), 0);
    EXPECT_EQ(client.Host(), "a");  // the host applied again, now split
    EXPECT_EQ(client.Port(), 81);

    client.SetProxy("cache");
    EXPECT_EQ(client.Proxy(), "cache");
    EXPECT_EQ(client.ProxyPort(), 0);
    client.SetProxyPort(8080);
    EXPECT_EQ(client.ProxyPort(), 8080);
    EXPECT_EQ(client.Proxy(), "cache");
}

TEST(TmsHTTPClient, StoredPropertiesAndHeaders) {
    TmsHTTPClient client;
    TStringList lines{"Accept: */*", "X-Test: 1"};
    client.SetHeaders(lines);
    lines.Clear();
    EXPECT_EQ(client.Headers().Count(), 2);  // copied, not shared
    EXPECT_EQ(client.Headers()[1], "X-Test: 1");
    client.UserAgent = "Lorvane";
    EXPECT_EQ(client.UserAgent, "Lorvane");
}

class HttpConnect : public ::testing::Test {
protected:
    void SetUp() override {
        resolvers::ResetCalls();
        descriptors_ = OpenDescriptorCount();
    }
    TLoopbackServer server_;
    int descriptors_ = 0;
    TmsHTTPClient client_;
};

TEST_F(HttpConnect, TheUrlTestsWayReportsSuccess) {
    int connected = 0, disconnected = 0;
    client_.OnConnected = [&](TObject*) {
        ++connected;
        client_.Disconnect();
    };
    client_.OnDisconnected = [&](TObject*) { ++disconnected; };
    client_.SetURL("HTTP://127.0.0.1:" + std::to_string(server_.Port()) + "/page.htm");
    client_.Connect();
    client_.SetURL("https://localhost:" + std::to_string(server_.Port()));
    client_.Connect();
    EXPECT_EQ(connected, 2);
    EXPECT_EQ(disconnected, 2);
    EXPECT_EQ(DescriptorsSettleAt(descriptors_), descriptors_);
}

TEST_F(HttpConnect, TheUrlTestsWayReportsFailures) {
    auto failure = [&](const std::string& url) -> std::string {
        client_.SetURL(url);
        try {
            client_.Connect();
        } catch (const Exception& e) {
            return e.Message;
        }
        return "(connected)";
    };
    EXPECT_EQ(failure("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/"),
              "[10061] Connection refused");
    EXPECT_EQ(failure("http://127.0.0.1:99999/"), "[10049] Cannot assign requested address");
    EXPECT_EQ(failure("http://255.255.255.255/"), "[10022] Invalid argument");
    {
        TExportStandIn standIn("gethostbyname", AsProc(&resolvers::NotFound));
        EXPECT_EQ(failure("ftp://example.com/file"), "[11001] Host not found");
    }
    EXPECT_EQ(DescriptorsSettleAt(descriptors_), descriptors_);
}

TEST_F(HttpConnect, AProxyIsConnectedInsteadOfTheHost) {
    TExportStandIn standIn("gethostbyname", AsProc(&resolvers::NotFound));
    client_.SetURL("http://unreachable.example/");
    client_.SetProxy("127.0.0.1:" + std::to_string(server_.Port()));
    client_.Connect();
    EXPECT_TRUE(client_.Connected);
    client_.Disconnect();
    EXPECT_EQ(resolvers::Calls(), 0);  // the host is the proxy's business
}

}  // namespace
