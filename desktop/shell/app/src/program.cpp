#include "spinrok/program/program.hpp"

#include <pthread.h>

#include <cstring>
#include <iostream>
#include <optional>

#include "spinrok/commands/setup.hpp"
#include "spinrok/program/folder_claim.hpp"
#include "spinrok/shell/gtk_shell_services.hpp"

namespace spinrok {

namespace {

constexpr int kStartupFailure = 101;
constexpr std::size_t kConfigurationStack = 8 * 1024 * 1024;

struct ConfigurationJob {
  std::optional<AppConfig> config;
};

void* build_configuration(void* data) {
  auto* job = static_cast<ConfigurationJob*>(data);
  try {
    job->config = create_context();
  } catch (...) {
    job->config.reset();
  }
  return nullptr;
}

// The configuration is large, and is built on a thread of its own with a
// stack of 8 MiB; only the finished result reaches this thread.
std::optional<AppConfig> configuration_on_large_stack() {
  ConfigurationJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConfigurationStack);
  pthread_t thread;
  const int failure = pthread_create(&thread, &attributes, &build_configuration, &job);
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    std::cerr << "fatal: unable to create thread with 8MiB stack: " << std::strerror(failure) << std::endl;
    return std::nullopt;
  }
  pthread_join(thread, nullptr);
  if (!job.config) std::cerr << "fatal: the generated configuration failed during its creation" << std::endl;
  return std::move(job.config);
}

// The front end draws the main window's frame itself.
void adjust_windows(AppConfig& config) {
  for (WindowRecord& window : config.windows) {
    window.decorations = false;
    window.transparent = false;
    window.background_colour.reset();
  }
}

}  // namespace

std::expected<void, std::string> setup_app(Application& app) {
  const auto folder = app.data_folder();
  if (!folder) return std::unexpected(std::string("the user data folder is unknown"));
  // The day's first start copies the whole database; between the copy's
  // steps the window is drawn and its page served, so the first screen shows
  // while the backup is made.
  auto data = set_up_shared_data(*folder, std::cerr, std::chrono::system_clock::now,
                                 [&app](std::chrono::milliseconds pause) { app.serve_meanwhile(pause); });
  if (!data) return std::unexpected(data.error());
  app.manage(std::move(data->database));
  app.manage(std::move(data->reports));
  return {};
}

int run_program(const RunObserver& observer) {
  auto config = configuration_on_large_stack();
  if (!config) return kStartupFailure;
  adjust_windows(*config);

  // The services and the application handle of the commands live as long as
  // the application; both are made once it exists.
  std::unique_ptr<GtkShellServices> services;
  std::optional<App> handle;
  Application* running = nullptr;
  // The data folder is claimed before the loop runs; the set-up step opens
  // the database only when this start holds the folder.
  std::unique_ptr<FolderClaim> claim;
  const auto setup = [&claim](Application& app) -> std::expected<void, std::string> {
    if (claim && claim->failure()) return std::unexpected(*claim->failure());
    return setup_app(app);
  };
  auto built = Application::build(std::move(*config), setup, [&](CommandMessage& message) {
    SharedState state{running->state<Database>(), running->state<PrintReports>()};
    return invoke_handler(message, state, *handle);
  });
  if (!built) {
    std::cerr << "fatal: Unable to start Spinrok: " << built.error() << std::endl;
    show_start_failure(nullptr, built.error());
    return kStartupFailure;
  }
  Application& app = **built;
  running = &app;

  if (const auto folder = app.data_folder()) {
    claim = FolderClaim::claim(app.config().identifier, *folder, [&app] { app.present_window("main"); });
    if (claim->outcome() == FolderClaim::Outcome::handed_over) return 0;
    if (claim->outcome() == FolderClaim::Outcome::refused) {
      const std::string detail =
          *claim->failure() + ". Switch to its window, or close it before you start Spinrok again.";
      std::cerr << "fatal: " << detail << std::endl;
      show_start_failure(nullptr, detail);
      return kStartupFailure;
    }
  }
  services = std::make_unique<GtkShellServices>(app);
  handle.emplace(App{*services, Uuid::random_v4});

  return app.run([&observer](Application& application, RunEvent& event) {
    handle_run_event(application, event);
    if (observer.on_run_event) observer.on_run_event(application, event);
  });
}

}  // namespace spinrok
