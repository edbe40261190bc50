# The Debian packages the project needs, by use. Sourced by run.sh and test.sh.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libvips-dev liblcms2-dev libzip-dev libexiv2-dev qt6-translations-l10n qtkeychain-qt6-dev libssl-dev)
TEST_PACKAGES=(libgtest-dev libx11-dev xvfb xauth xdotool x11-utils clang libclang-rt-14-dev chromium nodejs libvips-tools libimage-exiftool-perl imagemagick dpkg-dev lintian appstream desktop-file-utils
               # publishing: rclone, and the real servers the tests start on loopback
               rclone openssh-server openssh-client vsftpd apache2 apache2-utils openssl)
