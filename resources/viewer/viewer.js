// The modern presentation's script. The pages are plain HTML that work
// without it; it adds the keys, swipes, play and pause, the delay, the
// preloading of the next photo and full screen. A classic script, so that
// the slideshow opens from file:// as well as from any web host.
(function () {
  'use strict';

  var PLAYING = 'kelvora-lecture';
  var DELAY = 'kelvora-duree';
  var doc = document;
  var body = doc.body;

  // sessionStorage carries the play state to the next page; where it is
  // refused (some browsers on file://, private modes), the address does.
  var store = (function () {
    try {
      var s = window.sessionStorage;
      s.setItem(PLAYING, s.getItem(PLAYING) || '');
      return s;
    } catch (e) {
      return null;
    }
  })();

  // "?lecture" from the cover asks for a show that plays; "?debut" for one
  // that waits; "?lecture=7" and "?pause=7" carry the state from the page
  // before when storage is refused.
  var asked = /^\?(lecture|pause|debut)(?:=(\d+))?$/.exec(location.search);

  function byId(id) {
    return doc.getElementById(id);
  }

  if (body.classList.contains('overview')) {
    var start = byId('debut');
    if (asked && start) location.replace(start.href + (asked[1] === 'lecture' ? '?lecture' : ''));
    return;
  }
  if (!body.classList.contains('photo')) return;

  var base = Math.max(1, Number(body.getAttribute('data-delay')) || 5);
  var prev = doc.querySelector('a[rel=prev]');
  var next = doc.querySelector('a[rel=next]');
  var home = byId('accueil');
  var overview = byId('apercu');
  var play = byId('lecture');
  var delayLabel = byId('duree');
  var range = delayLabel.querySelector('input');
  var shown = delayLabel.querySelector('output');
  var full = byId('plein-ecran');
  var photo = doc.querySelector('figure');
  var calm = window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches;

  var playing = false;
  var delay = base;
  var timer = 0;
  var hovered = false;
  var focused = false;

  // Arrival: what the page before handed over, then the cover's wish, which
  // waits for "Lecture" when the visitor prefers less motion.
  if (store) {
    playing = store.getItem(PLAYING) === '1';
    delay = Number(store.getItem(DELAY)) || base;
    store.removeItem(PLAYING);
  }
  if (asked) {
    if (asked[2]) {
      playing = asked[1] === 'lecture';
      delay = Number(asked[2]);
    } else {
      playing = asked[1] === 'lecture' && !calm;
    }
    // The address without the request, so that neither a reload nor the
    // back button asks again.
    try {
      history.replaceState(history.state, '', location.pathname + location.hash);
    } catch (e) {}
  }
  if (!(delay >= base && delay <= 10 * base)) delay = base;

  function isPhotoPage(link) {
    return link.getAttribute('href') !== home.getAttribute('href');
  }

  // Goes to another page of the show, handing the play state over to a
  // photo page. An automatic move replaces the page in the history, so
  // that the back button returns to the photo the visitor chose last, not
  // through every photo the show went by.
  function go(href, toPhoto, automatic) {
    if (toPhoto) {
      if (store) {
        store.setItem(PLAYING, playing ? '1' : '');
        store.setItem(DELAY, String(delay));
      } else {
        href += '?' + (playing ? 'lecture' : 'pause') + '=' + delay;
      }
    }
    if (automatic) location.replace(href);
    else location.assign(href);
  }

  function follow(link, automatic) {
    go(link.getAttribute('href'), isPhotoPage(link), automatic);
  }

  function goTo(page) {
    if (page && location.pathname.split('/').pop() !== page) go(page, true, false);
  }

  // The show moves on only while nothing holds the visitor's attention:
  // the pointer on the photo, the keyboard on a control, a hidden tab.
  function schedule() {
    clearTimeout(timer);
    timer = 0;
    if (playing && !hovered && !focused && !doc.hidden) {
      timer = setTimeout(function () {
        follow(next, true);
      }, Math.min(delay * 1000, 2147483647));
    }
  }

  function setPlaying(on) {
    playing = on;
    play.textContent = on ? 'Pause' : 'Lecture';
    schedule();
  }

  function setDelay(seconds) {
    delay = seconds;
    range.value = String(seconds);
    shown.textContent = seconds + ' s';
    range.setAttribute('aria-valuetext', seconds + ' secondes');
    if (store) store.setItem(DELAY, String(seconds));
    schedule();
  }

  play.hidden = false;
  delayLabel.hidden = false;
  play.addEventListener('click', function () {
    setPlaying(!playing);
  });
  range.addEventListener('input', function () {
    setDelay(Number(range.value));
  });

  doc.addEventListener('keydown', function (event) {
    if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
    var target = event.target;
    if (/^(INPUT|SELECT|TEXTAREA|BUTTON)$/.test(target.tagName) || target.isContentEditable) return;
    switch (event.key) {
      case 'ArrowLeft': follow(prev, false); break;
      case 'ArrowRight': follow(next, false); break;
      case 'Home': goTo(body.getAttribute('data-first')); break;
      case 'End': goTo(body.getAttribute('data-last')); break;
      case ' ': setPlaying(!playing); break;
      case 'Escape': go(overview.getAttribute('href'), false, false); break;
      default: return;
    }
    event.preventDefault();
  });

  // A click on "précédente" or "suivante" keeps the show playing; a click
  // that opens another tab or window is the browser's.
  [prev, next].forEach(function (link) {
    link.addEventListener('click', function (event) {
      if (event.button || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      event.preventDefault();
      follow(link, false);
    });
  });

  // A swipe: one finger, mostly sideways, on a page not zoomed in (there a
  // finger moves the view).
  var touchX = null;
  var touchY = 0;
  doc.addEventListener('touchstart', function (event) {
    var zoomed = window.visualViewport && visualViewport.scale > 1.01;
    var control = event.target.closest && event.target.closest('input');
    touchX = event.touches.length === 1 && !zoomed && !control ? event.touches[0].clientX : null;
    touchY = event.touches[0].clientY;
  }, { passive: true });
  doc.addEventListener('touchend', function (event) {
    if (touchX === null) return;
    var touch = event.changedTouches[0];
    var dx = touch.clientX - touchX;
    var dy = touch.clientY - touchY;
    touchX = null;
    if (Math.abs(dx) > 50 && Math.abs(dx) > 2 * Math.abs(dy)) follow(dx < 0 ? next : prev, false);
  }, { passive: true });

  // A mouse moved onto the photo, not one left resting where the click on
  // the page before was: the browser tells that one as an entry too, and
  // the show would never start.
  photo.addEventListener('pointermove', function (event) {
    if (event.pointerType !== 'mouse' || hovered) return;
    hovered = true;
    schedule();
  });
  photo.addEventListener('pointerleave', function () {
    hovered = false;
    schedule();
  });
  // Keyboard focus on a control holds the show, but on "Pause" itself.
  function onFocus() {
    var active = doc.activeElement;
    focused = !!active && active !== body && active !== play && active.matches(':focus-visible');
    schedule();
  }
  doc.addEventListener('focusin', onFocus);
  doc.addEventListener('focusout', function () {
    setTimeout(onFocus, 0);
  });
  doc.addEventListener('visibilitychange', schedule);
  // A page the back button brings back from the browser's cache waits.
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) setPlaying(false);
  });
  window.addEventListener('pagehide', function () {
    clearTimeout(timer);
  });

  // Where the page's head found full screen offered.
  if (doc.documentElement.classList.contains('full')) {
    full.hidden = false;
    full.addEventListener('click', function () {
      if (doc.fullscreenElement) doc.exitFullscreen();
      else doc.documentElement.requestFullscreen().catch(function () {});
    });
    doc.addEventListener('fullscreenchange', function () {
      full.textContent = doc.fullscreenElement ? 'Quitter le plein écran' : 'Plein écran';
    });
  }

  // The next photo fetched and decoded once this one is shown, so that it
  // appears at once.
  function preload() {
    var source = next.getAttribute('data-src');
    if (!source) return;
    var image = new Image();
    var set = next.getAttribute('data-srcset');
    if (set) {
      image.sizes = next.getAttribute('data-sizes');
      image.srcset = set;
    }
    image.src = source;
    if (image.decode) image.decode().catch(function () {});
  }
  if (doc.readyState === 'complete') preload();
  else window.addEventListener('load', preload);

  setDelay(delay);
  setPlaying(playing);
})();
