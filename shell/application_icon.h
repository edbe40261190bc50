#pragma once

// Gives every window of the program its icon, kelvora.ico in its six sizes
// (16 to 256 pixels), so that desktops show it in title bars and task bars.
void setApplicationIcon();
