/* The standard album: one picture large with its texts beside it, a strip of
   thumbnails, the slideshow, full screen and the background music. */
(function (page) {
  'use strict';

  var album = page.album;
  var byId = page.byId;
  var thumbs = [];
  // The texts beside the picture: each box is named by its field's key.
  var details = document.querySelectorAll('#info dd');

  function showTexts(index, picture) {
    for (var i = 0; i < details.length; i++) details[i].textContent = page.shown(picture[details[i].id]);
    var description = '';
    if (picture.hasDescription) {
      if (typeof picture.description === 'string') {
        description = picture.description;
      } else {
        description = '（这张图片的说明文件缺失或已损坏，无法显示）';
        page.reportMissing('Data/' + picture.descriptionFile);
      }
    }
    byId('description').textContent = description;
    byId('caption').textContent = page.shown(picture.title) + '　' + (index + 1) + ' / ' + page.pictures.count;
    markThumb(index);
  }

  function markThumb(index) {
    for (var i = 0; i < thumbs.length; i++) {
      if (thumbs[i].className === 'thumb current') thumbs[i].className = 'thumb';
    }
    var thumb = thumbs[index];
    if (!thumb) return;
    thumb.className = 'thumb current';
    var strip = byId('strip');
    strip.scrollLeft = thumb.offsetLeft - (strip.clientWidth - thumb.offsetWidth) / 2;
  }

  function thumbFailed(event) {
    var image = event.target;
    var button = image.parentNode;
    button.removeChild(image);
    button.appendChild(document.createTextNode(button.getAttribute('data-number')));
    page.reportMissing(image.getAttribute('src'));
  }

  // The strip is made after the first picture has been drawn, and its images
  // load only as they scroll into sight, so a thousand pictures open at once.
  function buildStrip() {
    var strip = byId('strip');
    var fragment = document.createDocumentFragment();
    for (var i = 0; i < album.pictures.length; i++) {
      var button = document.createElement('button');
      button.type = 'button';
      button.className = 'thumb';
      button.setAttribute('data-number', String(i + 1));
      button.title = page.shown(album.pictures[i].title);
      var image = document.createElement('img');
      image.alt = '';
      image.setAttribute('loading', 'lazy');
      image.addEventListener('error', thumbFailed);
      image.setAttribute('src', 'Data/' + album.pictures[i].thumb);
      button.appendChild(image);
      fragment.appendChild(button);
      thumbs.push(button);
    }
    strip.appendChild(fragment);
    strip.addEventListener('mousedown', function (event) {
      event.preventDefault();
    });
    strip.addEventListener('click', function (event) {
      var target = event.target;
      while (target && target !== strip && target.className.indexOf('thumb') < 0) target = target.parentNode;
      if (target && target !== strip) page.showPicture(Number(target.getAttribute('data-number')) - 1);
    });
    markThumb(page.pictures.current);
  }

  function showSlideshow(running) {
    var button = byId('slideshow');
    button.textContent = running ? '暂停播放' : '自动播放';
    button.title = running ? '暂停自动播放（空格）' : '自动播放（空格）';
  }

  function showMusic() {
    var music = page.music;
    var track = page.currentTrack();
    var name = byId('track');
    var pause = byId('music-pause');
    var none = album.tracks.length === 0;
    pause.disabled = none;
    byId('music-next').disabled = none;
    name.textContent = music.stopped || track < 0 ? page.musicAtRest() : page.trackName(track);
    pause.textContent = music.stopped || music.paused ? '播放音乐' : '暂停音乐';
  }

  /* Full screen shows the picture alone with its title and position. */
  function setUpFullScreen() {
    var frame = byId('frame');
    var button = byId('fullscreen');
    var enter = frame.requestFullscreen || frame.webkitRequestFullscreen;
    var leave = document.exitFullscreen || document.webkitExitFullscreen;
    if (!enter) {
      button.hidden = true;
      return;
    }
    function current() {
      return document.fullscreenElement || document.webkitFullscreenElement || null;
    }
    function toggle() {
      var done = current() ? leave.call(document) : enter.call(frame);
      if (done && done.catch) done.catch(function () {});
    }
    button.addEventListener('click', toggle);
    page.takeKeys(function (action) {
      if (action === 'fullscreen') toggle();
      else if (action === 'leave' && current()) toggle();
      else return false;
      return true;
    });
    function changed() {
      document.body.className = current() ? 'standard full' : 'standard';
    }
    document.addEventListener('fullscreenchange', changed);
    document.addEventListener('webkitfullscreenchange', changed);
  }

  page.pictures.listeners.push(showTexts);
  page.pictures.slideshowListeners.push(showSlideshow);
  page.music.listeners.push(showMusic);
  byId('slideshow').addEventListener('click', function () {
    page.setSlideshow(!page.pictures.running);
  });
  setUpFullScreen();
  showSlideshow(false);
  page.init();
  // A thousand thumbnails take the page's thread for a while: they wait for the
  // frame after the first picture has loaded, or has been found missing.
  if (page.pictures.count === 0) {
    setTimeout(buildStrip, 0);
  } else {
    var photo = byId('photo');
    var afterFirstPicture = function () {
      photo.removeEventListener('load', afterFirstPicture);
      photo.removeEventListener('error', afterFirstPicture);
      requestAnimationFrame(function () { setTimeout(buildStrip, 0); });
    };
    photo.addEventListener('load', afterFirstPicture);
    photo.addEventListener('error', afterFirstPicture);
  }
})(AlbumPage);
