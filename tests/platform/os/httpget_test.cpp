/*
 * Checks HTTP GET against a local server on its own thread, comparing success, status and body,
 * and then against a port where nobody listens any more.
 */
#include "platform/os/httpget.h"

#include <gtest/gtest.h>

#include "tests/platform/os/local_http_server.h"

namespace {

TEST(HttpGet, AnswersBodyAndStatus) {
  bwtest::LocalHttpServer server;
  server.Route("/versioninfo.txt", {200, "2016.0101\r\n", ""});
  server.Route("/moved", {302, "", "/versioninfo.txt"});

  struct Case {
    const char* path;
    bool ok;
    int status;
    const char* body;
  };
  // No route is set for "/missing", so the server's own 404 answers; its body must reach the
  // caller although the request counts as failed.
  const Case cases[] = {
      {"/versioninfo.txt", true, 200, "2016.0101\r\n"},
      {"/moved", true, 200, "2016.0101\r\n"},  // redirects are followed
      {"/missing", false, 404, "not found"},
  };
  for (const Case& c : cases) {
    const THttpResult result = HttpGet(server.BaseUrl() + c.path);
    EXPECT_EQ(result.Ok, c.ok) << c.path;
    EXPECT_EQ(result.Status, c.status) << c.path;
    EXPECT_EQ(result.Body, c.body) << c.path;
  }
}

TEST(HttpGet, AnUnreachableServerIsAFailureWithoutStatus) {
  std::string url;
  {
    // The server ends with this block and frees its port, while the address stays in url.
    bwtest::LocalHttpServer gone;
    url = gone.BaseUrl() + "/versioninfo.txt";
  }
  const THttpResult result = HttpGet(url, 5000);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.Status, 0);
  EXPECT_FALSE(result.Error.empty());
}

}  // namespace
